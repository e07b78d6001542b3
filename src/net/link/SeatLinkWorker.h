#pragma once

#include "net/base/BoundedLog.h"
#include "net/link/ISeatLinkWorker.h"
#include "net/base/RingQueue.h"
#include "net/link/SeatLinkTiming.h"
#include "net/link/SeatOutbox.h"
#include "net/base/ThreadEndMark.h"
#include "net/base/WakeableEventLoop.h"
#include "net/wire/WireConst.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class BasicCommand;
class IInputInjector;
class RtpPeerCommand;
class ISeatAgent;
class SeatLink;

// The seat's end of the control link. Each run of its thread is one connection attempt: wait
// until the seat can receive files, connect, log in, then carry frames both ways until the link
// ends. Everything the seat tick must see (status changes, the central's commands) goes into a
// 500-slot ring; the remote mouse and keyboard act here at once, and so may a stream's repair peer.
class SeatLinkWorker : public QThread, public ISeatLinkWorker
{
    Q_OBJECT
public:
    enum LoginStatus {
        Idle = 0,
        LoggedIn = 1,
        Connecting = 2,
        ConnectFailed = 3,
        Disconnected = 4,
        LoginSent = 5,
        NoAnswer = 6,
        LoggedOut = 7,
        Refused = -1,
        // A refusal whose code is not one of the central's −8 … −1 (a zero or positive code
        // cannot come with a refusal either): its own kind, never folded into another status.
        RefusedUnknown = -9,
    };
    Q_ENUM(LoginStatus)

    // The four version numbers, two to a value: (major << 16 | minor, patch << 16 | build).
    SeatLinkWorker(quint32 versionHigh, quint32 versionLow, QObject *parent = nullptr);
    ~SeatLinkWorker() override;

    void setTiming(const SeatLinkTiming &timing);
    // Borrowed; without one the remote keyboard and mouse do nothing.
    void setInputInjector(IInputInjector *injector);

    // The address the link connects from (empty, the default: the system's choice). Before begin.
    void setLocalAddress(const QString &address) { m_bindAddress = address; }
    void begin(ISeatAgent *agent, const QString &remoteIp, quint16 remotePort, int remoteRow, int remoteColumn,
               bool loginAnySeat, const QString &password);
    Q_INVOKABLE void end();
    // Seat tick only; the caller owns the item.
    BasicCommand *takeEvent();
    // Events waiting for the tick.
    int queuedEvents() const { return m_agentQueue.count(); }
    void updateHostPort(quint16 port);

    QString remoteIp() const;
    QString localAddress() const;
    int seatRow() const { return m_grantedRow.load(); }
    int seatColumn() const { return m_grantedColumn.load(); }
    bool loginAnySeat() const { return m_anySeat; }
    bool isLinkRunning() const { return m_running.load(); }
    int loginStatus() const { return m_status.load(); }
    int attempt() const { return m_attempts.load(); }
    // The sleep the link thread chose last, in milliseconds of its clock until the next time-out
    // it must see (-1: none chosen yet).
    int plannedWaitMs() const { return m_plannedWait.load(); }

    // The MD5 and SHA-256 of the seat chart the seat holds (48 bytes; anything else reads as zeros).
    void setSeatFileKey(const QByteArray &key);
    QByteArray seatFileKey() const;

    // The remote keyboard and mouse act only for the desktop monitor run that carries this
    // number; deny stops them.
    void allowRemoteInput(quint32 runNumber);
    void denyRemoteInput();

    // A stream's repair link must not wait for the seat tick, whose thread may be busy for
    // seconds opening the stream's window while the stream loses a third of its sound. Every
    // module that plays a stream adds a handler under its own key: command 103 is offered to
    // them in turn on the link's thread until one says it took it (the one whose stream plays);
    // what none takes goes to the tick. While an order that starts or ends a stream still waits
    // for the tick, 103 goes to the tick behind it, so a peer never reaches the stream that order
    // ends. Adding under a key replaces that key's handler; removing waits for a call in progress.
    using PeerHandler = std::function<bool(const RtpPeerCommand &)>;
    void addPeerHandler(const void *key, PeerHandler handler);
    void removePeerHandler(const void *key);

    SeatOutbox &outbox() { return m_box; }
    int agentTimerInterval() const { return m_agentTimerNominal; }

    void onCommand(const uint8_t *frame, int length) override;
    // Whether a frame of this code from the central is read: a code the link serves itself or
    // one the seat tick routes (ISeatAgent::tickRoutes); any other is ignored.
    bool takesFromCentral(quint32 code) const;
    // The login result and the logout, which the link turns into events of its own, and the
    // remote mouse and keyboard it runs in its thread: a route of the tick for one of these codes
    // is never reached.
    static bool servesItself(quint32 code);

signals:
    void linkFinished();

private slots:
    void onFinished();
    void onAgentTimeout();

protected:
    void run() override;

private:
    bool pushEvent(BasicCommand *event);
    static bool ordersStream(const BasicCommand *event);
    bool offerPeer(const RtpPeerCommand &peer);
    void pushStatus(int newStatus);
    // Until the next time-out of a connection in progress (the connect, the login's answer, the
    // link's own checks and the peer log's next summary), bounded by the timing's recheck.
    int untilDueMs(qint64 deadlineMs) const;
    void sendLogin(quint16 filePort);
    void runRemoteInput(quint32 code, const uint8_t *frame, int length);
    void startAgentTimer(int nominalMs);
    static QByteArray macOfLocalAddress(const QString &localAddress);
    // The login status an event carries for a login result.
    static int statusOfResult(qint64 result);

    SeatOutbox m_box;
    mutable std::mutex m_keyMutex;
    std::array<uint8_t, WireConst::SeatFileKeySize> m_fileKey{};
    std::atomic<bool> m_running{false};
    RingQueue<BasicCommand> m_agentQueue;
    SeatLink *m_link = nullptr;
    std::atomic<bool> m_disconnected{false};
    std::atomic<int> m_status{Idle};
    std::atomic<int> m_attempts{0};
    QString m_remote;
    std::atomic<quint16> m_remotePort{0};
    int m_remoteRow = 0;
    int m_remoteColumn = 0;
    QString m_password;
    bool m_anySeat = false;
    std::atomic<int> m_grantedRow{0};
    std::atomic<int> m_grantedColumn{0};
    mutable std::mutex m_addressMutex;
    QString m_localIp;
    quint16 m_localPort = 0;
    ISeatAgent *m_agent = nullptr;
    QTimer m_agentTimer;
    int m_agentTimerNominal = WireConst::SeatRetryMs;
    quint16 m_versionMinor = 0;
    SeatLinkTiming m_timing;
    IInputInjector *m_injector = nullptr;
    std::atomic<qint64> m_remoteInputRun{-1};
    QMetaObject::Connection m_finishedConnection;
    QMetaObject::Connection m_timerConnection;
    // The link thread sleeps in it between events; end() wakes it.
    WakeableEventLoop m_loop;
    std::atomic<int> m_plannedWait{-1};
    QString m_bindAddress;
    qint64 m_loginSentAt = 0;
    BoundedLog m_peerLog;
    std::mutex m_peerHandlerMutex;  // guards m_peerHandlers
    std::vector<std::pair<const void *, PeerHandler>> m_peerHandlers;
    // Orders that start or end a stream, pushed for the tick and not yet taken by it.
    std::atomic<int> m_streamOrdersQueued{0};
    ThreadEndMark m_endMark;
};
