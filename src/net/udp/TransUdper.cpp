#include "net/udp/TransUdper.h"

#include "core/ByteCodec.h"
#include "net/udp/IRtpReceiver.h"
#include "net/udp/Udper.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkConfigurationManager>

#include <algorithm>
#include <cstdlib>

using namespace WireConst;

namespace {

// The worker is asked to end; stop() waits this long before it gives up on a stuck worker.
constexpr unsigned long StopWaitMs = 10000;

// A stray datagram is logged up to its first zero byte, and never more than this, so that a
// stream of large ones cannot flood the log.
constexpr int LoggedPrefixMax = 64;

QString printablePrefix(const uint8_t *data, int length)
{
    const auto *text = reinterpret_cast<const char *>(data);
    const int limit = qMin(length, LoggedPrefixMax);
    return QString::fromLatin1(text, static_cast<int>(qstrnlen(text, static_cast<uint>(limit))));
}

} // namespace

TransUdper::TransUdper(bool reuse)
    : m_reuse(reuse), m_log([this] { return elapsed(); })
{
    // A kind that starts counting has a summary due: the worker looks at the log's time again.
    m_log.setOnCounted([this] { m_loop.wake(); });
    m_announcements.allocate(AnnouncementQueueCapacity);
    m_pieces.allocate(PieceQueueCapacity);
    m_anchorMSecs = QDateTime::currentMSecsSinceEpoch();
    m_elapsedTimer.start();
}

TransUdper::~TransUdper()
{
    stop();
}

void TransUdper::setElapsedClock(ElapsedClock clock, int recheckMs)
{
    if (m_started.load())
        return;
    m_clock = std::move(clock);
    m_recheckMs = m_clock ? recheckMs : 0;
}

qint64 TransUdper::elapsed() const
{
    if (m_clock)
        return m_clock();
    return m_elapsedTimer.isValid() ? m_elapsedTimer.elapsed() : 0;
}

qint64 TransUdper::currentMSecs() const
{
    return m_anchorMSecs + elapsed();
}

void TransUdper::start(const QString &group, const QString &bindAddress, quint16 port, quint16 unicastPort,
                       bool useUnicast)
{
    if (m_started.load())
        return;
    m_started.store(true);
    emit startedChanged();
    if (m_netError.exchange(false))
        emit netErrorChanged();
    m_announcements.clear();
    m_announcementNoticed.store(false);
    m_pieces.clear();
    m_requests = std::make_unique<RingQueue<GroupRequest>>(GroupRequestCapacity);
    m_group = group;
    m_bindAddress = bindAddress;
    m_port = port;
    m_unicastPort = unicastPort;
    m_useUnicast = useUnicast;
    m_boundPort.store(0);
    m_boundUnicastPort.store(0);
    m_anchorMSecs = QDateTime::currentMSecsSinceEpoch();
    m_elapsedTimer.restart();
    if (m_clock)
        m_anchorMSecs -= m_clock();
    m_lastDatagramTime.store(elapsed());
    if (m_watchAdapters && !m_configManager) {
        // Qt 5 has no other notice of adapters coming and going; it still works as it did.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        m_configManager = std::make_unique<QNetworkConfigurationManager>();
        connect(m_configManager.get(), &QNetworkConfigurationManager::onlineStateChanged, this,
                &TransUdper::onNetChange, Qt::DirectConnection);
        connect(m_configManager.get(), &QNetworkConfigurationManager::configurationAdded, this,
                &TransUdper::onConfigurationAdded, Qt::DirectConnection);
        QT_WARNING_POP
    }
    QThread::start();
}

void TransUdper::stop()
{
    if (!m_started.exchange(false))
        return;
    emit startedChanged();
    m_loop.wake();
    if (!wait(StopWaitMs))
        qWarning() << "udp worker did not stop";
    else
        m_endMark.joined();
    if (m_requests)
        m_requests->clear();
}

void TransUdper::joinGroup(const QString &group)
{
    if (!m_started.load() || !m_requests)
        return;
    auto *request = new GroupRequest{group, true};
    if (m_requests->push(request))
        m_loop.wake();
    else
        delete request;
}

void TransUdper::leaveGroup(const QString &group)
{
    if (!m_started.load() || !m_requests)
        return;
    auto *request = new GroupRequest{group, false};
    if (m_requests->push(request))
        m_loop.wake();
    else
        delete request;
}

void TransUdper::setRtpReceiver(IRtpReceiver *receiver)
{
    std::lock_guard<std::mutex> lock(m_rtpMutex);
    m_rtpReceiver = receiver;
}

QSet<QString> TransUdper::joinedGroups() const
{
    // A set of its own for the caller: a shallow copy would share the table that the worker
    // thread may go on changing in place once the caller let go of it.
    QSet<QString> copy;
    std::lock_guard<std::mutex> lock(m_groupsMutex);
    copy.reserve(m_joinedGroups.size());
    for (const QString &group : m_joinedGroups)
        copy.insert(group);
    return copy;
}

void TransUdper::onNetChange(bool online)
{
    if (!online)
        return;
    m_networkChanged.store(true);
    m_loop.wake();
}

void TransUdper::onConfigurationAdded(const QNetworkConfiguration &)
{
    m_networkChanged.store(true);
    m_loop.wake();
}

qint64 TransUdper::kernelDropCount() const
{
    return Udper::kernelDrops(m_multicastInode.load());
}

qint64 TransUdper::kernelQueuedBytes() const
{
    return Udper::kernelQueued(m_multicastInode.load());
}

void TransUdper::drop(DropReason reason)
{
    m_drops[reason].fetch_add(1, std::memory_order_relaxed);
}

void TransUdper::onDatagram(IUdper *, uint8_t *&data, int length, const QString &senderAddress, quint16)
{
    m_lastDatagramTime.store(elapsed());
    if (!data || length <= 0) {
        drop(DropMalformed);
        return;
    }
    switch (data[0]) {
    case DatagramAnnouncement:
        takeAnnouncement(data, length, senderAddress);
        return;
    case DatagramFilePiece:
        takePiece(data, length, senderAddress);
        return;
    case DatagramRtp:
        takeRtp(data, length, senderAddress);
        return;
    default:
        m_log.write("udp onRec", senderAddress,
                    QStringLiteral("%1 \"%2\"").arg(data[0]).arg(printablePrefix(data, length)));
        drop(DropUnknownKind);
        return;
    }
}

void TransUdper::takeAnnouncement(uint8_t *&data, int length, const QString &senderAddress)
{
    if (DnsAnnouncement::impliedLength(data, length) != length) {
        drop(DropMalformed);
        return;
    }
    if (!m_announcements.hasRoom()) {
        drop(DropQueueFull);
        return;
    }
    auto *announcement = new DnsAnnouncement(data, length);
    data = nullptr;
    announcement->receiveTime = currentMSecs();
    announcement->senderAddress = senderAddress.toUtf8();
    if (!m_announcements.push(announcement)) {
        delete announcement;
        drop(DropQueueFull);
        return;
    }
    if (!m_announcementNoticed.exchange(true))
        emit announcementQueued();
}

void TransUdper::takePiece(uint8_t *&data, int length, const QString &senderAddress)
{
    if (!acceptPieces.load()) {
        drop(DropNotAccepted);
        return;
    }
    if (length <= FilePieceHeaderSize || length > FilePieceHeaderSize + FilePieceDataSize) {
        drop(DropMalformed);
        return;
    }
    auto *piece = new PieceItem(data, length, senderAddress);
    data = nullptr;
    if (!m_pieces.push(piece)) {
        delete piece;
        drop(DropQueueFull);
    }
}

quint32 TransUdper::rtpSourceOf(const QString &senderAddress)
{
    // Most datagrams come from the sender of the one before: its text is read once.
    if (senderAddress != m_rtpSourceText) {
        m_rtpSourceText = senderAddress;
        bool ok = false;
        const quint32 address = QHostAddress(senderAddress).toIPv4Address(&ok);
        m_rtpSource = ok ? address : 0;
    }
    return m_rtpSource;
}

void TransUdper::takeRtp(const uint8_t *data, int length, const QString &senderAddress)
{
    if (length <= RtpFixedHeaderSize) {
        drop(DropMalformed);
        return;
    }
    const int type = data[1] & 0x7F;
    const bool video = type == RtpPayloadVideo || type == RtpPayloadParity;
    const bool audio = type == RtpPayloadAudio;
    if ((video && !acceptVideo.load()) || (audio && !acceptAudio.load()) || (!video && !audio)) {
        drop(DropNotAccepted);
        return;
    }
    std::lock_guard<std::mutex> lock(m_rtpMutex);
    if (!m_rtpReceiver) {
        drop(DropNotAccepted);
        return;
    }
    const quint32 source = rtpSourceOf(senderAddress);
    const IRtpReceiver::Result result = video ? m_rtpReceiver->takeVideo(data, length, payloadSize.load(), source)
                                              : m_rtpReceiver->takeAudio(data, length, source);
    if (result == IRtpReceiver::Malformed)
        drop(DropMalformed);
    else if (result == IRtpReceiver::Full)
        drop(DropQueueFull);
}

void TransUdper::serveRequests(Udper &socket)
{
    // A group shows as joined only once the socket is in it, and no longer from before it leaves:
    // whoever reads the joined groups may count on datagrams to them being taken.
    while (GroupRequest *request = m_requests->pop()) {
        if (request->join)
            socket.joinGroup(request->group, true);
        {
            std::lock_guard<std::mutex> lock(m_groupsMutex);
            if (request->join)
                m_joinedGroups.insert(request->group);
            else
                m_joinedGroups.remove(request->group);
        }
        if (!request->join)
            socket.leaveGroup(request->group, true);
        delete request;
    }
}

void TransUdper::rejoinAfterSilence(Udper &socket)
{
    const qint64 now = elapsed();
    if (!m_networkChanged.load() && now - m_lastDatagramTime.load() <= RejoinSilenceMs)
        return;
    m_networkChanged.store(false);
    m_lastDatagramTime.store(now);
    qDebug() << "net card changed";
    for (const QString &group : joinedGroups())
        socket.joinGroup(group, true);
    m_rejoins.fetch_add(1);
}

int TransUdper::untilDueMs() const
{
    // The rejoin acts one millisecond past the silence's limit.
    const qint64 silence = std::max<qint64>(0, RejoinSilenceMs - (elapsed() - m_lastDatagramTime.load()) + 1);
    qint64 wait = m_log.msUntilFlush(silence);
    if (m_recheckMs > 0)
        wait = std::min<qint64>(wait, m_recheckMs);
    return static_cast<int>(wait);
}

void TransUdper::leaveAll(Udper &socket)
{
    const QSet<QString> groups = joinedGroups();
    for (const QString &group : groups)
        socket.leaveGroup(group, true);
    std::lock_guard<std::mutex> lock(m_groupsMutex);
    m_joinedGroups.clear();
}

void TransUdper::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    auto multicast = std::make_unique<Udper>(this, 0);
    multicast->setLog(&m_log);
    multicast->open(m_bindAddress, m_port, m_reuse);
    multicast->bind();
    if (multicast->hasError() != m_netError.load()) {
        m_netError.store(multicast->hasError());
        emit netErrorChanged();
    }
    std::unique_ptr<Udper> unicast;
    if (!multicast->hasError()) {
        m_boundPort.store(multicast->port());
        // File pieces come at the link's full rate: the default buffer holds a few milliseconds
        // of them, too little for a reader held up by the disk or the scheduler.
        const int granted = multicast->setReceiveBuffer(MulticastReceiveBuffer);
        m_receiveBuffer.store(granted);
        m_multicastInode.store(multicast->socketInode());
        qInfo().noquote() << "udp receive buffer asked" << MulticastReceiveBuffer << "granted" << granted;
        if (m_useUnicast) {
            unicast = std::make_unique<Udper>(this, 1);
            unicast->setLog(&m_log);
            unicast->open(m_bindAddress, m_unicastPort, false);
            unicast->bind();
            m_boundUnicastPort.store(unicast->port());
            emit unicastLaunched(unicast->port());
        }
        {
            std::lock_guard<std::mutex> lock(m_groupsMutex);
            m_joinedGroups.insert(m_group);
        }
        multicast->joinGroup(m_group, true);

        // Datagrams are taken as events of this thread; between them the worker sleeps until a
        // request, an adapter change, stop, or the next time limit: the silence after which it
        // joins its groups again, the log's next summary.
        m_loop.run(m_started, [&](int &waitMs) {
            m_log.flush();
            rejoinAfterSilence(*multicast);
            serveRequests(*multicast);
            waitMs = untilDueMs();
            m_plannedWait.store(waitMs);
            return true;
        });
        leaveAll(*multicast);
    }
    if (unicast)
        unicast->close();
    m_multicastInode.store(0);
    m_receiveBuffer.store(0);
    multicast->close();
}
