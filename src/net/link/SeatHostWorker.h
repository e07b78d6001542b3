#pragma once

#include "net/link/CommandRoutes.h"
#include "net/base/BoundedLog.h"
#include "net/link/ISeatAddressBook.h"
#include "net/link/ISeatHostWorker.h"
#include "net/link/LinkClock.h"
#include "net/link/SeatAdmission.h"
#include "net/link/SessionRound.h"
#include "net/boxes/SeatBoxes.h"
#include "net/wire/SeatPosition.h"
#include "net/base/ThreadEndMark.h"

#include <QList>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class BasicCommand;
class BasicIntCommand;
class CameraReportContext;
class FlushGate;
class ISeatChannel;
class ISeatClocker;
class ISeatDispatch;
class ISeatFile;
class ISeatLimit;
class RtpReportCommand;
class SeatHost;

// The central end of every seat control link. While a class session runs it owns the link server
// in its own thread and runs the receive step of every channel in that channel's thread, through
// its table of command routes (net/link/CommandRoutes.h). Who may link and to which seat is its
// SeatAdmission's; the state all activity modules share (the running activity kind and number,
// answer ranks, sign-in, the camera queue) its SessionRound's.
class SeatHostWorker : public QThread, public ISeatHostWorker, public ISeatAddressBook
{
    Q_OBJECT
    // The running activity kind (0: none), for the pages that offer an activity only while none runs.
    Q_PROPERTY(int vorelindKind READ vorelindKind NOTIFY vorelindChanged)
public:
    // The four version numbers, two to a value (first << 16 | second, third << 16 | fourth).
    SeatHostWorker(quint32 versionHigh, quint32 versionLow, QObject *parent = nullptr);
    ~SeatHostWorker() override;

    // Session set-up, GUI thread, worker stopped.
    void setDispatch(ISeatDispatch *dispatch);
    void addSeat(SeatPosition position, ISeatLimit *limit, ContextChannel *context, CallbackDirect *direct,
                 CallbackVorelind *vorelind, CallbackState *state, CallbackCoopName *coopName,
                 CallbackSignIn *signIn);
    void clearSeats();
    void setPassword(const QString &password);
    // false while a session runs or the thread of an earlier one has not ended yet.
    bool start(const QString &listenAddress, quint8 rowCount, quint8 columnCount, ISeatClocker *clock,
               ISeatFile *seatFile);
    // Ends the session and waits (bounded) for its thread. When the thread does not end in time
    // its state stays alive, and a later stop() or the destructor waits for it again. false
    // while that thread runs: a connection may still use the seats' boxes, so their owner must
    // keep them until the thread has ended (QThread::finished).
    bool stop();
    // The link timing's clock; tests pass their own. Only while stopped.
    void setLinkClock(LinkClock clock);
    // How long stop() waits for the session's thread. Only while stopped.
    void setStopWait(unsigned long ms);
    // The channels' bound on the wait between their checks (SeatChannel::setMaxCheckWait; 0
    // leaves theirs). Tests that move the link clock by hand shorten it. Only while stopped.
    void setChannelCheckWait(int ms);

    // Activity state, GUI thread.
    int vorelindKind() const { return m_round.kind(); }
    int vorelindNumber() const { return m_round.number(); }
    void beginVorelind(int kind);
    void endVorelind();
    void setAnswering(bool on);
    // The options of the running vote's question (0-based indexes below this count are valid).
    void setVoteOptionCount(int count);
    void beginSignIn();
    void endSignIn();
    int signInNumber() const;
    bool isSignInOpen() const;

    // Announcement and roster, GUI thread.
    quint16 seatPort() const { return m_port.load(); }
    // The address the server listens on while a session runs, empty otherwise.
    QString hostAddress() const;
    bool hasPassword() const;
    void collectSeats(QList<SeatPosition> &linked, QList<SeatPosition> &free) const;
    int linkedCount() const;

    // The file host asks these from its connection threads.
    bool isSessionRunning() const override { return m_sessionOn.load(); }
    QString linkedAddress(int row, int column) const override;
    bool isLinkedAddress(const QString &address) const override;
    CameraReportContext *cameraReports() { return &m_round.cameras(); }
    // The backlog gate of the running session (null while stopped).
    FlushGate *flushGate() const { return m_flushLimit.get(); }
    // Received payloads dropped because they could not be parsed.
    int parseErrorCount() const { return m_parseErrors.load(); }
    // Lines about what seats sent that were counted instead of written.
    quint64 countedLogLines() const { return m_peerLog.countedCount(); }

    // The routes of what the seats send, called in the seat's channel thread; each handler owns
    // its command. Filled before a session starts (the channel threads read it without a lock).
    // A code this table does not route goes on to the tick as it is when the tick routes it
    // (ISeatDispatch::tickRoutes), so a command the tick alone handles is registered there only.
    OwnedCommandRoutes<ISeatChannel *> &routes() { return m_routes; }
    // Whether a seat's frame of this code is read at all: the login, a code of this table or of
    // the tick's (but a notice the link makes for the tick itself), never above MaxCommandCode.
    bool takesFromSeat(quint32 code) const;
    // The notices the link queues for the tick itself (a seat's offline notice, the ranks it
    // gives): the tick routes them, but a seat's frame of one of these codes is never passed on.
    static bool isLinkNotice(quint32 code);
    // The codes one of the two tables routes that no seat's frame or notice of the link reaches:
    // a registration the link would drop. Empty in a sound program; checked at start-up.
    std::vector<quint32> unreachableRoutes() const;

    void onCommand(ISeatChannel *channel, const uint8_t *frame, int length) override;
    void onChannelClosed(ISeatChannel *channel) override;
    // A login whose password, version or seat the admission refuses now is answered by the link
    // server itself: it never costs a thread, nor a lookup of its seat chart.
    qint64 refusalOf(const uint8_t *frame, int length, const QString &peer) override;

signals:
    void toDisconnect(int channelId);
    void keyFrameRefreshed(quint16 seatValue);
    void vorelindChanged();

protected:
    void run() override;

private:
    void admit(ISeatChannel *channel, const uint8_t *frame, int length);
    void registerRoutes();
    // An answer to the running activity (a vote's options, a true/false value): ranked under the
    // lock, replied to at once, kept for the replay and handed to the tick when accepted.
    void answer(ISeatChannel *channel, std::unique_ptr<BasicCommand> a, qint32 value,
                const std::vector<quint8> &options);
    void signIn(ISeatChannel *channel, std::unique_ptr<BasicCommand> a);
    void onRtpReport(ISeatChannel *channel, std::unique_ptr<RtpReportCommand> report);
    void onCameraPending(ISeatChannel *channel, std::unique_ptr<BasicCommand> pending);
    void promoteCamera();
    void malformed(ISeatChannel *channel, const QString &detail);
    void countMalformed(const QString &peer, const QString &detail);
    // Pushes into the seat's inbound ring, waking the tick while the ring is full, and tells the
    // tick a command waits (ISeatDispatch::commandQueued). Gives up (and
    // deletes the command) when the session stops or, with the channel given, when the channel
    // is being shut down.
    bool queueForTick(const SeatBoxes &boxes, BasicCommand *command, ISeatChannel *channel);
    qint64 hostClock() const;
    // Neither a session nor the thread of an earlier one runs: set-up may change.
    bool idle() const { return !m_sessionOn.load() && !QThread::isRunning(); }

    std::atomic<bool> m_sessionOn{false};
    SeatAdmission m_admission;
    SessionRound m_round;
    // Guards m_listenAddress, which the GUI thread reads while the session's thread sets up.
    mutable std::mutex m_mutex;
    QString m_listenAddress;
    ISeatFile *m_seatFileSource = nullptr;
    ISeatDispatch *m_dispatch = nullptr;
    ISeatClocker *m_clock = nullptr;
    SeatHost *m_host = nullptr;
    std::atomic<quint16> m_port{0};
    quint8 m_rowCount = 0;
    quint8 m_columnCount = 0;
    std::unique_ptr<FlushGate> m_flushLimit;
    LinkClock m_linkClock;
    unsigned long m_stopWaitMs = 15000;
    int m_channelCheckWaitMs = 0;
    ThreadEndMark m_endMark;
    std::atomic<int> m_parseErrors{0};
    BoundedLog m_peerLog;
    OwnedCommandRoutes<ISeatChannel *> m_routes;
};
