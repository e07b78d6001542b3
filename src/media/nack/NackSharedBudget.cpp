#include "media/nack/NackSharedBudget.h"

NackSharedBudget::NackSharedBudget(int multiple, qint64 floorBytesPerSecond, int burstMs, int rateWindowMs)
    : m_budget(multiple, floorBytesPerSecond, burstMs, rateWindowMs)
{
}

void NackSharedBudget::update(qint64 now, qint64 streamBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_budget.update(now, streamBytes);
}

bool NackSharedBudget::spend(int bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_budget.spend(bytes);
}

qint64 NackSharedBudget::available() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_budget.available();
}
