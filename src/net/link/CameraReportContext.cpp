#include "net/link/CameraReportContext.h"

CameraReportContext::CameraReportContext(int maxAdmitted) : limit(maxAdmitted) {}

CameraReportContext::~CameraReportContext() = default;

bool CameraReportContext::admit(SeatPosition position)
{
    const quint16 seat = position.seatValue();
    std::lock_guard<std::mutex> lock(mutex);
    if (admitted.count(seat))
        return true;
    if (waitingNodes.count(seat))
        return false;
    if (static_cast<int>(admitted.size()) < limit) {
        admitted.insert(seat);
        return true;
    }
    waitingNodes[seat] = waiting.insert(waiting.end(), seat);
    return false;
}

bool CameraReportContext::release(SeatPosition position)
{
    const quint16 seat = position.seatValue();
    std::lock_guard<std::mutex> lock(mutex);
    if (admitted.erase(seat))
        return true;
    auto node = waitingNodes.find(seat);
    if (node != waitingNodes.end()) {
        waiting.erase(node->second);
        waitingNodes.erase(node);
    }
    return false;
}

SeatPosition CameraReportContext::promote()
{
    SeatPosition position;
    std::lock_guard<std::mutex> lock(mutex);
    if (static_cast<int>(admitted.size()) >= limit || waiting.empty())
        return position;
    const quint16 seat = waiting.front();
    waiting.pop_front();
    waitingNodes.erase(seat);
    admitted.insert(seat);
    position.setSeatValue(seat);
    return position;
}

int CameraReportContext::admittedCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(admitted.size());
}

int CameraReportContext::waitingCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(waiting.size());
}
