#include "net/udp/Udper.h"

#include "net/udp/IUdpObserver.h"

#include <QDebug>
#include <QFile>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QUdpSocket>

#include <cstdlib>
#include <cstring>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#endif
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

QList<QNetworkInterface> multicastInterfaces()
{
    QList<QNetworkInterface> result;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        const auto flags = iface.flags();
        if (iface.isValid() && flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::CanMulticast))
            result.append(iface);
    }
    return result;
}

} // namespace

Udper::Udper(IUdpObserver *observer, int tag)
    : m_observer(observer), m_tag(tag)
{
}

Udper::~Udper()
{
    close();
}

bool Udper::open(const QString &address, quint16 port, bool reuse)
{
    if (m_isOpen)
        return false;
    m_address = address;
    m_port = port;
    m_reuse = reuse;
    m_hasError = false;
    m_socket = std::make_unique<QUdpSocket>();
    m_socket->setProxy(QNetworkProxy::NoProxy);
    if (m_observer)
        connect(m_socket.get(), &QUdpSocket::readyRead, this, &Udper::onReceive);
    m_isOpen = true;
    return true;
}

void Udper::bind()
{
    if (!m_isOpen || m_hasError)
        return;
    const QAbstractSocket::BindMode mode = m_reuse
        ? QAbstractSocket::BindMode(QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
        : QAbstractSocket::DefaultForPlatform;
    if (!m_socket->bind(QHostAddress(m_address), m_port, mode)) {
        qWarning() << "udp bind failed" << m_address << m_port << m_socket->errorString();
        m_hasError = true;
        return;
    }
    m_port = m_socket->localPort();
    m_address = m_socket->localAddress().toString();
#ifdef Q_OS_LINUX
    // A socket hears only the groups it joined itself. Linux otherwise hands it every group that
    // any socket of the host joined on the same port: two rounds or streams on different groups
    // would read each other's datagrams.
    const int off = 0;
    if (::setsockopt(int(m_socket->socketDescriptor()), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) != 0)
        qWarning() << "udp socket keeps hearing other groups" << m_address << m_port;
#endif
}

void Udper::joinGroup(const QString &group, bool allInterfaces)
{
    if (!m_isOpen || m_hasError)
        return;
    const QHostAddress address(group);
    if (!allInterfaces) {
        m_socket->joinMulticastGroup(address);
        return;
    }
    for (const QNetworkInterface &iface : multicastInterfaces())
        m_socket->joinMulticastGroup(address, iface);
}

void Udper::leaveGroup(const QString &group, bool allInterfaces)
{
    if (!m_isOpen || m_hasError)
        return;
    const QHostAddress address(group);
    if (!allInterfaces) {
        m_socket->leaveMulticastGroup(address);
        return;
    }
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all)
        m_socket->leaveMulticastGroup(address, iface);
}

qint64 Udper::send(const uint8_t *data, int length, const QString &host, quint16 port)
{
    if (!m_isOpen || m_hasError || !data || length <= 0)
        return 0;
    const qint64 written = m_socket->writeDatagram(reinterpret_cast<const char *>(data), length, QHostAddress(host), port);
    return written > 0 ? written : 0;
}

void Udper::close()
{
    if (!m_isOpen)
        return;
    m_socket->disconnect(this);
    m_socket->close();
    m_socket.reset();
    m_isOpen = false;
    m_hasError = false;
}

void Udper::onReceive()
{
    QUdpSocket *socket = m_socket.get();
    if (!socket || !m_observer)
        return;
    // Read straight into a buffer that holds any datagram, rather than asking each one's size
    // first: a system call less per datagram, which counts at tens of thousands a second.
    if (m_scratch.empty())
        m_scratch.resize(ScratchBytes);
    while (socket->hasPendingDatagrams()) {
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 got = socket->readDatagram(reinterpret_cast<char *>(m_scratch.data()), qint64(m_scratch.size()),
                                                &sender, &senderPort);
        if (got < 0)
            break;
        if (got == 0) {
            m_log->write("udp errorSize", sender.toString(), QStringLiteral("0"));
            continue;
        }
        auto *block = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(got)));
        if (!block)
            return;
        std::memcpy(block, m_scratch.data(), static_cast<size_t>(got));
        // Most datagrams come from the sender of the one before: its text is made once.
        if (sender != m_lastSender || m_lastSenderText.isEmpty()) {
            m_lastSender = sender;
            m_lastSenderText = sender.toString();
        }
        m_observer->onDatagram(this, block, static_cast<int>(got), m_lastSenderText, senderPort);
        std::free(block);
    }
}

bool Udper::waitWritable(int ms)
{
    if (!m_isOpen || m_hasError || !m_socket || m_socket->socketDescriptor() < 0)
        return false;
    pollfd watched{int(m_socket->socketDescriptor()), POLLOUT, 0};
    return poll(&watched, 1, ms) == 1 && (watched.revents & POLLOUT) != 0;
}

int Udper::setReceiveBuffer(int bytes)
{
    if (!m_isOpen || m_hasError || !m_socket || m_socket->socketDescriptor() < 0)
        return 0;
    const int fd = int(m_socket->socketDescriptor());
    // The forced form passes the system's limit but needs the right to; the plain one is capped.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    int granted = 0;
    socklen_t length = sizeof granted;
    if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0)
        return 0;
    return granted;
}

quint64 Udper::socketInode() const
{
    if (!m_isOpen || !m_socket || m_socket->socketDescriptor() < 0)
        return 0;
    struct stat info {};
    if (fstat(int(m_socket->socketDescriptor()), &info) != 0)
        return 0;
    return quint64(info.st_ino);
}

namespace {

// The fields of the socket's line in the namespace's UDP tables: "sl local remote st tx:rx tr:when
// retrnsmt uid timeout inode ref pointer drops". Empty when the socket is not listed.
QList<QByteArray> socketLine(quint64 inode)
{
    if (inode == 0)
        return {};
    for (const char *table : {"/proc/self/net/udp", "/proc/self/net/udp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine();
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() >= 13 && fields.at(9).toULongLong() == inode)
                return fields;
        }
    }
    return {};
}

} // namespace

qint64 Udper::kernelDrops(quint64 inode)
{
    const QList<QByteArray> fields = socketLine(inode);
    if (fields.isEmpty())
        return -1;
    bool ok = false;
    const qint64 drops = fields.at(12).toLongLong(&ok);
    return ok ? drops : -1;
}

qint64 Udper::kernelQueued(quint64 inode)
{
    const QList<QByteArray> fields = socketLine(inode);
    if (fields.isEmpty())
        return -1;
    const QList<QByteArray> queues = fields.at(4).split(':');
    bool ok = false;
    const qint64 queued = queues.size() == 2 ? queues.at(1).toLongLong(&ok, 16) : 0;
    return ok ? queued : -1;
}
