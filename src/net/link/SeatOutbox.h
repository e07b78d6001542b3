#pragma once

#include "net/wire/BasicCommand.h"
#include "net/base/RingQueue.h"
#include "net/wire/StreamCommands.h"

#include <condition_variable>
#include <mutex>

// The seat's send box: any seat module may post (the mutex makes the posters one producer);
// the link's sender thread takes without the lock.
class SeatOutbox
{
public:
    SeatOutbox();
    ~SeatOutbox();

    // false when closed or full; the caller then keeps (and deletes) the command.
    bool post(BasicCommand *command);
    bool postReport(RtpReportCommand *report);

    // Sender thread only.
    BasicCommand *take();
    RtpReportCommand *takeReport();
    // Sender thread: waits until something is posted, the box closes or the wait is interrupted,
    // `ms` at most; true when something is queued.
    bool waitPosted(int ms);
    // Ends the sender's wait at once (its login ended), until the box opens again.
    void interrupt();

    void open();
    // Closes the box and deletes everything still queued. Only while the sender thread is stopped.
    void close();
    bool isOpen() const;

private:
    // Guards m_opened, m_interrupted and the posting ends of both rings; m_posted wakes the sender.
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    RingQueue<BasicCommand> m_commands;
    RingQueue<RtpReportCommand> m_reports;
    bool m_opened = false;
    bool m_interrupted = false;
};
