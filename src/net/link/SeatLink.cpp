#include "net/link/SeatLink.h"

#include "core/ByteCodec.h"
#include "net/link/ISeatLinkWorker.h"
#include "net/link/SeatOutbox.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace WireConst;

SeatLink::SeatLink(ISeatLinkWorker *w, SeatOutbox *box, LinkClock c)
    : m_worker(w), m_outbox(box), m_frames(FrameRingCapacity), m_clock(std::move(c))
{
    connect(this, &SeatLink::dataSent, this, &SeatLink::onDataSent, Qt::QueuedConnection);
}

SeatLink::~SeatLink()
{
    stopSender();
    close();
}

QTcpSocket *SeatLink::connectToHost(const QString &h, quint16 p, const QString &localAddress)
{
    if (m_socket)
        return m_socket.get();
    m_host = h;
    m_port = p;
    m_parseBuffer = std::make_unique<ParseBuffer>(ControlFrameLimit, ParseCarryInitial);
    m_parseError = false;
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &SeatLink::onReceive);
    connect(m_socket.get(), &QAbstractSocket::errorOccurred, this, &SeatLink::onError);
    if (!localAddress.isEmpty() && !m_socket->bind(QHostAddress(localAddress), 0))
        qDebug() << "SeatLink bind" << localAddress << m_socket->errorString();
    m_socket->connectToHost(m_host, m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    m_clockStart = m_clock();
    m_lastSend = 0;
    m_lastReceive = 0;
    return m_socket.get();
}

bool SeatLink::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void SeatLink::close()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->disconnectFromHost();
        m_socket->close();
        m_socket.reset();
    }
    m_frames.clear();
    m_parseBuffer.reset();
}

qint64 SeatLink::elapsed() const
{
    return m_clock() - m_clockStart;
}

bool SeatLink::check()
{
    if (!m_socket)
        return false;
    if (m_parseError) {
        qDebug() << "SeatLink parsedError";
        return false;
    }
    const qint64 now = elapsed();
    if (now - m_lastReceive > LinkSilentMs) {
        qDebug() << "SeatLink overTime" << now - m_lastReceive;
        return false;
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        qDebug() << "ConnectedState not";
        return false;
    }
    if (now - m_lastSend > KeepAliveAfterMs) {
        uint8_t keepAlive[HeadDataSize] = {};
        sendNow(keepAlive, HeadDataSize);
    }
    return true;
}

int SeatLink::untilCheckMs() const
{
    const qint64 now = elapsed();
    const qint64 wait = std::min(LinkSilentMs - (now - m_lastReceive), KeepAliveAfterMs - (now - m_lastSend));
    return static_cast<int>(std::max<qint64>(wait, 0) + 1);
}

void SeatLink::onLoggedIn()
{
    if (m_loginCount.fetch_add(1) > 0)
        return;
    m_outbox->open();
    m_sender = std::thread([this] { runSender(); });
}

void SeatLink::stopSender()
{
    if (!m_sender.joinable())
        return;
    m_loginCount.store(0);
    m_outbox->interrupt();
    m_sender.join();
    m_outbox->close();
}

int SeatLink::sendNow(const uint8_t *bytes, int length)
{
    if (!m_socket || length < 0 || length > 0xFFFF)
        return -1;
    QByteArray frame(2 + length, Qt::Uninitialized);
    writeUShortBE(reinterpret_cast<uint8_t *>(frame.data()), static_cast<quint32>(length));
    if (length > 0)
        std::memcpy(frame.data() + 2, bytes, static_cast<size_t>(length));
    const qint64 written = m_socket->write(frame);
    m_socket->flush();
    m_lastSend = elapsed();
    return static_cast<int>(written);
}

void SeatLink::onReceive()
{
    m_lastReceive = elapsed();
    if (!m_socket || !m_parseBuffer)
        return;
    const QByteArray bytes = m_socket->readAll();
    const bool ok = m_framer.feed(*m_parseBuffer, reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size(),
                                [this](const uint8_t *frame, int length) {
                                    if (length > 4 && readIntBE(frame) != KeepAlive)
                                        m_worker->onCommand(frame, length);
                                });
    if (!ok) {
        qDebug() << "parse error";
        m_parseError = true;
    }
}

void SeatLink::onError()
{
}

void SeatLink::onDataSent()
{
    if (!isConnected())
        return;
    while (FrameRecord *record = m_frames.pop()) {
        const int written = sendNow(record->data, record->length);
        if (written < record->length + 2)
            qDebug() << "SeatLink write unfinished" << written << record->length;
        delete record;
        if (written < 0)
            break;
    }
}

void SeatLink::runSender()
{
    while (m_loginCount.load() > 0) {
        bool moved = false;
        if (m_frames.hasRoom()) {
            BasicCommand *command = m_outbox->take();
            if (!command)
                command = m_outbox->takeReport();
            if (command) {
                FrameRecord *record = FrameRecord::takeFrom(*command);
                delete command;
                if (record) {
                    if (m_frames.push(record))
                        emit dataSent();
                    else
                        delete record;
                }
                moved = true;
            }
        }
        // An empty box is waited on (a post wakes the sender); a full frame ring empties as the
        // socket takes the frames.
        if (!moved && m_frames.hasRoom())
            m_outbox->waitPosted(SenderIdleMs);
        else if (!moved)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
