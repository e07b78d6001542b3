#include "net/link/SeatOutbox.h"

#include "net/wire/WireConst.h"

SeatOutbox::SeatOutbox()
{
    commands.allocate(WireConst::OutboxCommandCapacity);
    reports.allocate(WireConst::OutboxReportCapacity);
}

SeatOutbox::~SeatOutbox() = default;

bool SeatOutbox::post(BasicCommand *command)
{
    std::lock_guard<std::mutex> lock(mutex);
    return opened && commands.push(command);
}

bool SeatOutbox::postReport(RtpReportCommand *report)
{
    std::lock_guard<std::mutex> lock(mutex);
    return opened && reports.push(report);
}

BasicCommand *SeatOutbox::take()
{
    return commands.pop();
}

RtpReportCommand *SeatOutbox::takeReport()
{
    return reports.pop();
}

void SeatOutbox::open()
{
    std::lock_guard<std::mutex> lock(mutex);
    opened = true;
}

void SeatOutbox::close()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened)
        return;
    opened = false;
    commands.clear();
    reports.clear();
}

bool SeatOutbox::isOpen() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return opened;
}
