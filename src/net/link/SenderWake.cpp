#include "net/link/SenderWake.h"

void SenderWake::ring()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rung = true;
    }
    m_bell.notify_one();
}

bool SenderWake::wait(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool wasRung = m_bell.wait_for(lock, bound, [this] { return m_rung; });
    m_rung = false;
    return wasRung;
}
