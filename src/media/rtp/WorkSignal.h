#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Wakes the idle threads of one stream (capture, encoders, sender) when one of them queued or took
// something. A thread reads the generation, looks for work, and when there is none waits for a newer
// generation with a bound, so a producer that never notifies only costs latency, never a hang.
class WorkSignal
{
public:
    std::uint64_t generation() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_generation;
    }

    void notify()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_generation;
        }
        m_changed.notify_all();
    }

    // Returns at once when something was notified since `seen` was read.
    void waitFor(std::uint64_t seen, std::chrono::microseconds bound)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, bound, [&] { return m_generation != seen; });
    }

private:
    mutable std::mutex m_mutex; // guards m_generation
    std::condition_variable m_changed;
    std::uint64_t m_generation = 0;
};
