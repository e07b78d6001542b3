#include "net/link/SeatOutbox.h"

#include "net/wire/WireConst.h"

SeatOutbox::SeatOutbox()
{
    m_commands.allocate(WireConst::OutboxCommandCapacity);
    m_reports.allocate(WireConst::OutboxReportCapacity);
}

SeatOutbox::~SeatOutbox() = default;

bool SeatOutbox::post(BasicCommand *command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened && m_commands.push(command);
}

bool SeatOutbox::postReport(RtpReportCommand *report)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened && m_reports.push(report);
}

BasicCommand *SeatOutbox::take()
{
    return m_commands.pop();
}

RtpReportCommand *SeatOutbox::takeReport()
{
    return m_reports.pop();
}

void SeatOutbox::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opened = true;
}

void SeatOutbox::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened)
        return;
    m_opened = false;
    m_commands.clear();
    m_reports.clear();
}

bool SeatOutbox::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}
