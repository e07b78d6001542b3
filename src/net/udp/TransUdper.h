#pragma once

#include "net/base/BoundedLog.h"
#include "net/discovery/DnsAnnouncement.h"
#include "net/udp/IUdpObserver.h"
#include "net/udp/PieceItem.h"
#include "net/base/RingQueue.h"
#include "net/base/ThreadEndMark.h"
#include "net/base/WakeableEventLoop.h"
#include "net/wire/WireConst.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class IRtpReceiver;
class QNetworkConfiguration;
class QNetworkConfigurationManager;
class Udper;

// The one UDP receiver of the process: a worker thread with a multicast socket on the discovery
// port and an optional unicast socket. Every datagram is checked against the length its first
// byte implies, then sorted into the announcement queue (10), the file-piece queue (11) or the
// media receiver (RTP); anything else, short or inconsistent is dropped and counted. The worker
// never waits on a full queue, so a slow consumer cannot hold up announcement reception.
class TransUdper : public QThread, public IUdpObserver
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(bool netError READ netError NOTIFY netErrorChanged)

public:
    enum DropReason {
        DropMalformed,   // shorter than its kind needs, or inconsistent
        DropQueueFull,
        DropNotAccepted, // a kind nobody takes right now
        DropUnknownKind,
        DropReasonCount
    };

    // Milliseconds of a monotonic clock; tests give their own to pass the 60 s silence.
    using ElapsedClock = std::function<qint64()>;

    explicit TransUdper(bool reuse);
    ~TransUdper() override;

    void start(const QString &group, const QString &bindAddress, quint16 port, quint16 unicastPort,
               bool useUnicast);
    void stop();
    // Whether start() watches the adapters for a rejoin (on by default). The watch runs Qt's
    // bearer thread; tests that do not exercise it leave it off.
    void setWatchAdapters(bool on) { m_watchAdapters = on; }
    void joinGroup(const QString &group);
    void leaveGroup(const QString &group);

    bool started() const { return m_started.load(); }
    bool netError() const { return m_netError.load(); }
    qint64 currentMSecs() const;
    quint16 unicastPort() const { return m_boundUnicastPort.load(); }
    // The port the multicast socket is bound to (0 before the bind).
    quint16 boundPort() const { return m_boundPort.load(); }

    // Before start only. The worker sleeps until a datagram, a request or the next time limit on
    // this clock; a clock a test steps moves without waking it, so the worker also looks every
    // recheckMs (0: only at its time limits).
    void setElapsedClock(ElapsedClock clock, int recheckMs = WireConst::UdpSliceMs);
    // The sleep the worker chose last, in milliseconds of its clock until the next time limit it
    // must see (-1: none chosen yet).
    int plannedWaitMs() const { return m_plannedWait.load(); }

    // Switched by the consumers.
    std::atomic_bool acceptPieces{false};
    std::atomic_bool acceptVideo{false};
    std::atomic_bool acceptAudio{false};
    std::atomic_int payloadSize{0};
    // Waits for a call in progress, so after it returns the old receiver is never called again.
    void setRtpReceiver(IRtpReceiver *receiver);

    RingQueue<DnsAnnouncement> &announcementQueue() { return m_announcements; }
    // The consumer of the announcement queue calls this before it empties the queue: the next
    // announcement queued after the call emits announcementQueued again (one notice per drain).
    void takeAnnouncementNotice() { m_announcementNoticed.store(false); }
    RingQueue<PieceItem> &pieceQueue() { return m_pieces; }

    // Asked for the multicast socket: room for a stall of the readers at a full link's rate.
    static constexpr int MulticastReceiveBuffer = 16 << 20;

    quint64 dropCount(DropReason reason) const { return m_drops[reason].load(); }
    // Datagrams the kernel dropped at the multicast socket because its buffer was full, since
    // it was opened; -1 when not known. Any thread.
    qint64 kernelDropCount() const;
    // Bytes the kernel still holds for the multicast socket, not yet read; -1 when not known.
    // Any thread.
    qint64 kernelQueuedBytes() const;
    // The receive buffer the kernel granted the multicast socket (0 before it is bound).
    int receiveBufferBytes() const { return m_receiveBuffer.load(); }
    quint64 rejoinCount() const { return m_rejoins.load(); }
    // Lines about stray datagrams that were counted instead of written.
    quint64 countedLogLines() const { return m_log.countedCount(); }
    // A copy of the groups the worker is a member of.
    QSet<QString> joinedGroups() const;

    // Worker thread (or a test that plays the worker).
    void onDatagram(IUdper *udper, uint8_t *&data, int length, const QString &senderAddress,
                    quint16 senderPort) override;

signals:
    void startedChanged();
    // An announcement was queued while none was noticed since the consumer's last
    // takeAnnouncementNotice (emitted by the worker thread).
    void announcementQueued();
    void netErrorChanged();
    void unicastLaunched(ushort port);

public slots:
    void onNetChange(bool online);
    void onConfigurationAdded(const QNetworkConfiguration &config);

protected:
    void run() override;

private:
    struct GroupRequest
    {
        QString group;
        bool join = true;
    };

    void takeAnnouncement(uint8_t *&data, int length, const QString &senderAddress);
    void takePiece(uint8_t *&data, int length, const QString &senderAddress);
    void takeRtp(const uint8_t *data, int length, const QString &senderAddress);
    // The sender's IPv4 address as the media receiver takes it (worker thread).
    quint32 rtpSourceOf(const QString &senderAddress);
    void serveRequests(Udper &socket);
    void rejoinAfterSilence(Udper &socket);
    void leaveAll(Udper &socket);
    void drop(DropReason reason);
    qint64 elapsed() const;
    // Until the silence that calls for a rejoin ends or the log's next summary is due.
    int untilDueMs() const;

    const bool m_reuse;
    QString m_group;
    QString m_bindAddress;
    quint16 m_port = 0;
    quint16 m_unicastPort = 0;
    bool m_useUnicast = false;
    bool m_watchAdapters = true;

    std::atomic_bool m_started{false};
    std::atomic_bool m_netError{false};
    std::atomic<quint16> m_boundPort{0};
    std::atomic<quint16> m_boundUnicastPort{0};
    std::atomic<quint64> m_multicastInode{0};
    std::atomic<int> m_receiveBuffer{0};
    std::atomic_bool m_networkChanged{false};
    std::atomic_bool m_announcementNoticed{false};
    std::atomic<qint64> m_lastDatagramTime{0};
    std::atomic<quint64> m_rejoins{0};
    std::atomic<quint64> m_drops[DropReasonCount] = {};

    RingQueue<DnsAnnouncement> m_announcements;
    RingQueue<PieceItem> m_pieces;
    std::unique_ptr<RingQueue<GroupRequest>> m_requests;

    mutable std::mutex m_groupsMutex;
    QSet<QString> m_joinedGroups;

    std::mutex m_rtpMutex;
    IRtpReceiver *m_rtpReceiver = nullptr;
    // Worker thread: the last RTP sender's address text and its number.
    QString m_rtpSourceText;
    quint32 m_rtpSource = 0;

    qint64 m_anchorMSecs = 0;
    QElapsedTimer m_elapsedTimer;
    ElapsedClock m_clock;
    int m_recheckMs = 0;
    std::atomic<int> m_plannedWait{-1};
    // The worker sleeps in it between datagrams; stop, the requests and an adapter change wake it.
    WakeableEventLoop m_loop;
    // Lines about what senders sent: one per kind and sender, then a count (worker thread).
    BoundedLog m_log;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    std::unique_ptr<QNetworkConfigurationManager> m_configManager;
    QT_WARNING_POP
    ThreadEndMark m_endMark;
};
