#include "files/link/HostUploadContext.h"

#include <algorithm>

using namespace FileLink;

int HostUploadContext::cellOf(int row, int column)
{
    row = qBound(0, row, SeatGridSide);
    column = qBound(0, column, SeatGridSide);
    if (row == 0 || column == 0)
        return -1;
    return (row - 1) * SeatGridSide + (column - 1);
}

bool HostUploadContext::seatMayUpload(int row, int column) const
{
    if (!m_restricted)
        return int(m_admitted.size()) < ActiveUploadLimit;
    const int cell = cellOf(row, column);
    return cell >= 0 && m_admitted.empty() && m_active[size_t(cell)] == SeatMayUpload;
}

bool HostUploadContext::admit(int channelId, int row, int column)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_admitted.count(channelId))
        return true;
    auto waiting = std::find(m_waiting.begin(), m_waiting.end(), channelId);
    if (waiting != m_waiting.end()) {
        if (waiting != m_waiting.begin() || !seatMayUpload(row, column))
            return false;
        m_waiting.pop_front();
        m_admitted.insert(channelId);
        return true;
    }
    if (!m_waiting.empty() || int(m_admitted.size()) >= ActiveUploadLimit) {
        m_waiting.push_back(channelId);
        return false;
    }
    if (!seatMayUpload(row, column))
        return false;
    m_admitted.insert(channelId);
    return true;
}

void HostUploadContext::pause(int channelId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_admitted.erase(channelId))
        m_waiting.push_front(channelId);
}

bool HostUploadContext::yield(int channelId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_waiting.empty() || !m_admitted.erase(channelId))
        return false;
    m_waiting.push_back(channelId);
    return true;
}

void HostUploadContext::release(int channelId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_admitted.erase(channelId))
        return;
    auto it = std::find(m_waiting.begin(), m_waiting.end(), channelId);
    if (it != m_waiting.end())
        m_waiting.erase(it);
}

qint64 HostUploadContext::uploadBatch() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_batch;
}

void HostUploadContext::setUploadBatch(qint64 batch)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_batch = batch;
}

bool HostUploadContext::isRestricted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_restricted;
}

quint8 HostUploadContext::activeCell(int row, int column) const
{
    const int cell = cellOf(row, column);
    std::lock_guard<std::mutex> lock(m_mutex);
    return cell < 0 ? 0 : m_active[size_t(cell)];
}

quint8 HostUploadContext::registeredCell(int row, int column) const
{
    const int cell = cellOf(row, column);
    std::lock_guard<std::mutex> lock(m_mutex);
    return cell < 0 ? 0 : m_registered[size_t(cell)];
}

void HostUploadContext::registerSeat(int row, int column)
{
    const int cell = cellOf(row, column);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (cell >= 0)
        m_registered[size_t(cell)] = 1;
}

void HostUploadContext::configureSeats(qint64 batch)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_batch = batch;
    m_active = m_registered;
}

void HostUploadContext::markSeat(int row, int column, bool pause)
{
    const int cell = cellOf(row, column);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (cell >= 0)
        m_active[size_t(cell)] = pause ? SeatPaused : SeatMayUpload;
}

void HostUploadContext::restrictSeats(bool pauseRegistered)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_restricted = true;
    if (!pauseRegistered)
        return;
    for (size_t i = 0; i < m_active.size(); ++i) {
        if (m_registered[i] == 1)
            m_active[i] = SeatPaused;
    }
}

void HostUploadContext::restoreSeats()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_restricted = false;
    m_active = m_registered;
}

void HostUploadContext::clearSeats()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_registered.fill(0);
    m_active.fill(0);
    m_batch = 0;
    m_restricted = false;
}

int HostUploadContext::activeCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_admitted.size());
}

int HostUploadContext::waitingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_waiting.size());
}
