#pragma once

#include "net/LinkClock.h"
#include "net/ThreadEndMark.h"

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

    // Sets the running flag and starts the thread.
    void begin();
    // Clears the running flag and ends the loop without waiting, so that many connections end
    // at once.
    void requestStop();
    // Clears the running flag, ends the loop and waits for the thread.
    void stop();
    int channelId() const { return id; }
    // The peer's address as the pool keys it (empty when the descriptor had none).
    QString peerAddress() const { return peer; }
    // Whether the seat had been admitted when the link ended; read once the thread finished.
    bool wasAdmitted() const { return admitted.load(); }

protected:
    void run() override;

private:
    std::atomic<bool> running{false};
    qintptr descriptor = 0;
    const ParseBase *framer = nullptr;
    int id = 0;
    ISeatHostWorker *worker = nullptr;
    LinkClock clock;
    AdmissionPool *pending = nullptr;
    BoundedLog *connectionLog = nullptr;
    QString peer;
    std::atomic<bool> admitted{false};
    ThreadEndMark endMark;
};
