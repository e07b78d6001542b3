#pragma once

#include "net/link/AnswerRound.h"
#include "net/base/BoundedLog.h"
#include "net/link/ISeatAddressBook.h"
#include "net/link/ISeatHostWorker.h"
#include "net/link/LinkClock.h"
#include "net/boxes/SeatBoxes.h"
#include "net/wire/SeatPosition.h"
#include "net/base/ThreadEndMark.h"

#include <QList>
#include <QString>
#include <QThread>
#include <QVector>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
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
class SeatHost;

// The central end of every seat control link. While a class session runs it owns the link server
// in its own thread, admits logins, keeps the state all activity modules share (the running
// activity kind and number, answer ranks, sign-in, the seat-login password) under one lock, and
// runs the receive step of every channel in that channel's thread.
class SeatHostWorker : public QThread, public ISeatHostWorker, public ISeatAddressBook
{
    Q_OBJECT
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
    // its state stays alive, and a later stop() or the destructor waits for it again.
    void stop();
    // The link timing's clock; tests pass their own. Only while stopped.
    void setLinkClock(LinkClock clock);
    // How long stop() waits for the session's thread. Only while stopped.
    void setStopWait(unsigned long ms);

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
    CameraReportContext *cameraReports() const { return m_cameras.get(); }
    // The backlog gate of the running session (null while stopped).
    FlushGate *flushGate() const { return m_flushLimit.get(); }
    // Received payloads dropped because they could not be parsed.
    int parseErrorCount() const { return m_parseErrors.load(); }
    // Lines about what seats sent that were counted instead of written.
    quint64 countedLogLines() const { return m_peerLog.countedCount(); }

    void onCommand(ISeatChannel *channel, const uint8_t *frame, int length) override;
    void onChannelClosed(ISeatChannel *channel) override;

signals:
    void toDisconnect(int channelId);
    void keyFrameRefreshed(quint16 seatValue);
    void vorelindChanged();

protected:
    void run() override;

private:
    struct SeatEntry
    {
        ISeatLimit *limit = nullptr;
        SeatBoxes boxes;
    };

    void admit(ISeatChannel *channel, const uint8_t *frame, int length);
    void receive(ISeatChannel *channel, BasicCommand *command);
    void answer(ISeatChannel *channel, BasicCommand *received);
    void signIn(ISeatChannel *channel, BasicCommand *received);
    void promoteCamera();
    void malformed(ISeatChannel *channel, const QString &detail);
    // Pushes into the seat's inbound ring, waking the tick while the ring is full. Gives up (and
    // deletes the command) when the session stops or, with the channel given, when the channel
    // is being shut down.
    bool queueForTick(const SeatBoxes &boxes, BasicCommand *command, ISeatChannel *channel);
    const SeatEntry *entryOf(SeatPosition position) const;
    qint64 hostClock() const;
    // Neither a session nor the thread of an earlier one runs: set-up may change.
    bool idle() const { return !m_sessionOn.load() && !QThread::isRunning(); }

    std::atomic<bool> m_sessionOn{false};
    std::array<quint16, 4> m_version{};
    QString m_password;
    QString m_listenAddress;
    ISeatFile *m_seatFileSource = nullptr;
    std::set<quint16> m_signedSeats;
    std::unique_ptr<CameraReportContext> m_cameras;
    ISeatDispatch *m_dispatch = nullptr;
    ISeatClocker *m_clock = nullptr;
    std::map<quint16, SeatEntry> m_seats;
    QVector<SeatPosition> m_seatOrder;
    int m_linked = 0;
    SeatHost *m_host = nullptr;
    std::atomic<quint16> m_port{0};
    // Guards the answer round, the sign-in fields, the password, `m_linked` and the seat boxes'
    // open/close during admission and logout.
    mutable std::mutex m_mutex;
    AnswerRound m_round;
    bool m_signInOpen = false;
    int m_signInRound = 0;
    int m_signInCount = 0;
    quint8 m_rowCount = 0;
    quint8 m_columnCount = 0;
    std::unique_ptr<FlushGate> m_flushLimit;
    LinkClock m_linkClock;
    unsigned long m_stopWaitMs = 15000;
    ThreadEndMark m_endMark;
    std::atomic<int> m_parseErrors{0};
    BoundedLog m_peerLog;
};
