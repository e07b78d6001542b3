#include "net/link/FlushGate.h"

#include "net/link/SenderWake.h"

#include <algorithm>

FlushGate::FlushGate(int tokens) : m_total(tokens) {}

bool FlushGate::tryAcquire(SenderWake *waiter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (waiter)
        m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), waiter), m_waiters.end());
    const int now = m_used.load();
    if (now >= m_total) {
        if (waiter)
            m_waiters.push_back(waiter);
        return false;
    }
    m_used.store(now + 1);
    if (now + 1 > m_highest.load())
        m_highest.store(now + 1);
    return true;
}

void FlushGate::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int now = m_used.load();
    if (now > 0)
        m_used.store(now - 1);
    ringNextLocked();
}

void FlushGate::forget(SenderWake *waiter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), waiter), m_waiters.end());
    // It may have been rung for a token it will not take now.
    ringNextLocked();
}

int FlushGate::waitingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_waiters.size());
}

void FlushGate::ringNextLocked()
{
    if (m_waiters.empty() || m_used.load() >= m_total)
        return;
    SenderWake *next = m_waiters.front();
    m_waiters.pop_front();
    next->ring();
}
