#include "net/base/DispatchCounter.h"

bool DispatchCounter::tryAcquire(int n)
{
    if (n < 0 || n > 255)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count + n > Limit)
        return false;
    m_count += n;
    return true;
}

void DispatchCounter::release(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_count = m_count > n ? m_count - n : 0;
}

void DispatchCounter::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_count = 0;
}

int DispatchCounter::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}
