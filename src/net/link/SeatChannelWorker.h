#pragma once

#include "net/link/LinkClock.h"
#include "net/base/ThreadEndMark.h"

#include <QThread>

#include <atomic>

class AdmissionPool;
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
                      AdmissionPool *pending = nullptr);
    ~SeatChannelWorker() override;

    // Sets the running flag and starts the thread.
    void begin();
    // Clears the running flag, ends the loop and waits for the thread.
    void stop();
    int channelId() const { return m_id; }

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
    ThreadEndMark m_endMark;
};
