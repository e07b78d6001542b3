#include "net/link/CameraReportContext.h"

CameraReportContext::CameraReportContext(int maxAdmitted) : m_limit(maxAdmitted) {}

CameraReportContext::~CameraReportContext() = default;

bool CameraReportContext::admit(SeatPosition position)
{
    const quint16 seat = position.seatValue();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_admitted.count(seat))
        return true;
    if (m_waitingNodes.count(seat))
        return false;
    if (static_cast<int>(m_admitted.size()) < m_limit) {
        m_admitted.insert(seat);
        return true;
    }
    m_waitingNodes[seat] = m_waiting.insert(m_waiting.end(), seat);
    return false;
}

bool CameraReportContext::release(SeatPosition position)
{
    const quint16 seat = position.seatValue();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_admitted.erase(seat))
        return true;
    auto node = m_waitingNodes.find(seat);
    if (node != m_waitingNodes.end()) {
        m_waiting.erase(node->second);
        m_waitingNodes.erase(node);
    }
    return false;
}

SeatPosition CameraReportContext::promote()
{
    SeatPosition position;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (static_cast<int>(m_admitted.size()) >= m_limit || m_waiting.empty())
        return position;
    const quint16 seat = m_waiting.front();
    m_waiting.pop_front();
    m_waitingNodes.erase(seat);
    m_admitted.insert(seat);
    position.setSeatValue(seat);
    return position;
}

int CameraReportContext::admittedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_admitted.size());
}

int CameraReportContext::waitingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_waiting.size());
}
