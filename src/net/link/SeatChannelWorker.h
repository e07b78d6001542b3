#pragma once

#include "net/link/LinkClock.h"
#include "net/base/ThreadEndMark.h"

#include <QThread>

#include <atomic>

class AdmissionPool;
class BoundedLog;
class ISeatHostWorker;
class ParseBase;

// The thread of one accepted seat connection: owns the socket and its SeatChannel, and looks at
// the link's health whenever one of its time limits falls due or the link reports a change.
class SeatChannelWorker : public QThread
{
    Q_OBJECT
public:
    SeatChannelWorker(qintptr socketDescriptor, int channelId, const ParseBase *framer,
                      ISeatHostWorker *worker, LinkClock clock = LinkClock(),
                      AdmissionPool *pending = nullptr, BoundedLog *connectionLog = nullptr);
    ~SeatChannelWorker() override;

    // The channel's bound on the wait between its checks (SeatChannel::setMaxCheckWait); before begin.
    void setMaxCheckWait(int ms) { m_maxCheckWaitMs = ms; }
    // Sets the running flag and starts the thread.
    void begin();
    // Clears the running flag and ends the loop without waiting, so that many connections end
    // at once.
    void requestStop();
    // Clears the running flag, ends the loop and waits for the thread.
    void stop();
    int channelId() const { return m_id; }
    // The peer's address as the pool keys it (empty when the descriptor had none).
    QString peerAddress() const { return m_peer; }
    // Whether the seat had been admitted when the link ended; read once the thread finished.
    bool wasAdmitted() const { return m_admitted.load(); }
    // Whether the central ended the link before any admission: it refused the login or could not
    // read it. Read once the thread finished.
    bool wasRefused() const { return m_refused.load(); }

protected:
    void run() override;

private:
    std::atomic<bool> m_running{false};
    qintptr m_descriptor = 0;
    const ParseBase *m_framer = nullptr;
    int m_id = 0;
    ISeatHostWorker *m_worker = nullptr;
    LinkClock m_clock;
    AdmissionPool *m_pending = nullptr;
    BoundedLog *m_connectionLog = nullptr;
    int m_maxCheckWaitMs = 0; // 0: the channel's own
    QString m_peer;
    std::atomic<bool> m_admitted{false};
    std::atomic<bool> m_refused{false};
    ThreadEndMark m_endMark;
};
