#pragma once

#include "net/wire/BasicCommand.h"
#include "net/base/RingQueue.h"
#include "net/wire/StreamCommands.h"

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

    void open();
    // Closes the box and deletes everything still queued. Only while the sender thread is stopped.
    void close();
    bool isOpen() const;

private:
    mutable std::mutex m_mutex;
    RingQueue<BasicCommand> m_commands;
    RingQueue<RtpReportCommand> m_reports;
    bool m_opened = false;
};
