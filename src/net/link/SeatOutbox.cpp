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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_opened || !m_commands.push(command))
            return false;
    }
    m_posted.notify_one();
    return true;
}

bool SeatOutbox::postReport(RtpReportCommand *report)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_opened || !m_reports.push(report))
            return false;
    }
    m_posted.notify_one();
    return true;
}

bool SeatOutbox::waitPosted(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_posted.wait_for(lock, std::chrono::milliseconds(ms), [this] {
        return !m_opened || m_interrupted || !m_commands.isEmpty() || !m_reports.isEmpty();
    }) && m_opened && !m_interrupted;
}

void SeatOutbox::interrupt()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interrupted = true;
    }
    m_posted.notify_all();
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
    m_interrupted = false;
}

void SeatOutbox::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened)
        return;
    m_opened = false;
    m_commands.clear();
    m_reports.clear();
    m_posted.notify_all();
}

bool SeatOutbox::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}
