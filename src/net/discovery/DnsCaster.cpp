#include "net/discovery/DnsCaster.h"

#include "core/ByteCodec.h"
#include "net/discovery/IDnsHost.h"
#include "net/discovery/IDnsHostData.h"
#include "net/wire/TransVerify.h"
#include "net/wire/WireConst.h"
#include "platform/NetworkAdapters.h"

#include <QDebug>
#include <QHostInfo>
#include <QUdpSocket>

#include <chrono>
#include <cstring>

using namespace WireConst;

namespace {

constexpr unsigned long StopWaitMs = 10000;
// The sender's wait for its next pass is bounded by this; a pass or stop ends it at once.
constexpr auto IdleWaitBound = std::chrono::milliseconds(10 * CastIntervalMs);

} // namespace

DnsCaster::DnsCaster(const QUuid &uuid, const AppVersion &version, std::unique_ptr<INetworkAdapters> adapters)
    : m_adapters(adapters ? std::move(adapters) : std::make_unique<SystemNetworkAdapters>())
    , m_group(QString::fromLatin1(DiscoveryGroup))
    , m_port(DiscoveryPort)
{
    DnsIdentityInfo identity;
    hexToBytes16(uuid.toString(QUuid::Id128), identity.casterId);
    TransVerify().sign(identity.casterId, identity.tag);

    DnsNoticeInfo notice;
    if (!notice.hostName.setBytes(QHostInfo::localHostName().toUtf8()))
        notice.hostName.setBytes(QByteArray());
    notice.version = version;

    for (DnsAnnouncement *record : {&m_plain, &m_full}) {
        record->identity = identity;
        record->notice.hostName = notice.hostName;
        record->notice.version = version;
    }
    m_plain.compose(DatagramAnnouncement);

    m_timer.setInterval(CastIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &DnsCaster::onSendTimeout);
    connect(this, &DnsCaster::passSent, this, &DnsCaster::onFinished);
    connect(this, &QThread::finished, this, &DnsCaster::onFinished);
}

DnsCaster::~DnsCaster()
{
    disconnect(this, nullptr, this, nullptr);
    stop();
}

void DnsCaster::setHost(IDnsHost *host, IDnsHostData *hostData)
{
    m_host = host;
    m_hostData = hostData;
}

void DnsCaster::setTimeScale(double scale)
{
    m_timer.setInterval(qMax(1, static_cast<int>(CastIntervalMs * scale)));
}

void DnsCaster::setTarget(const QString &group, quint16 port)
{
    m_group = group;
    m_port = port;
}

void DnsCaster::start()
{
    if (m_started)
        return;
    m_started = true;
    emit startedChanged();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = true;
        m_passDue = false;
    }
    QThread::start();
    m_timer.start();
    refresh();
}

void DnsCaster::stop()
{
    if (!m_started)
        return;
    m_started = false;
    emit startedChanged();
    m_timer.stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_wake.notify_all();
    if (!wait(StopWaitMs))
        qWarning() << "dns caster did not stop";
    if (m_sending.exchange(false))
        emit sendingChanged();
}

void DnsCaster::onSendTimeout()
{
    refresh();
}

void DnsCaster::onFinished()
{
    if (m_sending.exchange(false))
        emit sendingChanged();
}

void DnsCaster::refresh()
{
    if (!m_host || !m_hostData || m_sending.load() || !isRunning())
        return;
    DnsSeatInfo &seatInfo = m_full.seatInfo;
    m_netCardAddress = m_host->dnsNetCardAddress();
    const quint16 seatPort = m_host->dnsSeatPort();
    const quint16 filePort = m_host->dnsFilePort();
    seatInfo.setPasswordRequired(m_host->dnsPasswordRequired());

    if (seatPort != 0 && filePort != 0) {
        const qint64 batch = m_hostData->batch();
        const int revision = m_hostData->seatFileRevision();
        if (!m_chartKnown || batch != m_batch || revision != m_revision) {
            qDebug() << "seat file changed";
            m_host->dnsStoreSeatFile(m_hostData->seatFileData(), revision, seatInfo);
            m_batch = batch;
            m_revision = revision;
            m_chartKnown = true;
        }
        seatInfo.seatPort = seatPort;
        seatInfo.rowCount = m_hostData->rowCount();
        seatInfo.columnCount = m_hostData->columnCount();
        seatInfo.clearSeats();
        m_host->dnsFillSeats(seatInfo);
        m_full.notice.filePort = filePort;
    } else {
        std::memset(seatInfo.seatFileKey, 0, sizeof seatInfo.seatFileKey);
        seatInfo.seatPort = 0;
        seatInfo.rowCount = 0;
        seatInfo.columnCount = 0;
        seatInfo.clearSeats();
        seatInfo.setPasswordRequired(false);
        m_chartKnown = false;
        m_full.notice.filePort = 0;
    }
    if (!m_full.compose(DatagramAnnouncement))
        return;
    m_sending.store(true);
    emit sendingChanged();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_passDue = true;
    }
    m_wake.notify_all();
}

void DnsCaster::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_running) {
        m_wake.wait_for(lock, IdleWaitBound, [this] { return m_passDue || !m_running; });
        if (!m_passDue || !m_running)
            continue;
        m_passDue = false;
        lock.unlock();
        sendPass();
        emit passSent();
        lock.lock();
    }
}

void DnsCaster::sendPass()
{
    const QHostAddress group(m_group);
    const QList<QHostAddress> addresses = m_adapters->castAddresses();
    for (const QHostAddress &address : addresses) {
        QUdpSocket socket;
        if (!socket.bind(address, 0))
            continue;
        const DnsAnnouncement &record = address.toString() == m_netCardAddress ? m_full : m_plain;
        socket.writeDatagram(reinterpret_cast<const char *>(record.datagram.data), record.datagram.length, group, m_port);
        socket.close();
    }
}
