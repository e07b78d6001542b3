#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Wakes threads that have nothing to do when another thread queued or took something. A thread
// reads the generation, looks for work, and when there is none waits for a newer generation, up to
// its next deadline: a notify between the look and the wait is never lost, so the bound is only a
// safety net, never the pace of the thread. Rings notify their own signal on every push and pop
// (RingQueue); the threads of one stream may share one.
// A notify that finds no thread waiting costs two atomic operations and takes no lock.
class WorkSignal
{
public:
    std::uint64_t generation() const { return m_generation.load(); }

    void notify()
    {
        m_generation.fetch_add(1);
        if (m_waiters.load() == 0)
            return;
        // A waiter that looked at the generation before the increment is either asleep by now or
        // still holds the lock and will see the new generation once it takes it.
        {
            std::lock_guard<std::mutex> lock(m_mutex);
        }
        m_changed.notify_all();
    }

    // Returns at once when something was notified since `seen` was read; true when something
    // was, false when the bound passed first.
    bool waitFor(std::uint64_t seen, std::chrono::microseconds bound)
    {
        if (m_generation.load() != seen)
            return true;
        if (bound.count() <= 0)
            return false;
        m_waiters.fetch_add(1);
        bool changed;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            changed = m_changed.wait_for(lock, bound, [&] { return m_generation.load() != seen; });
        }
        m_waiters.fetch_sub(1);
        return changed;
    }

private:
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<int> m_waiters{0};
    // Orders a notify against a waiter between its last look at the generation and its sleep;
    // guards no field (both counters are atomics).
    std::mutex m_mutex;
    std::condition_variable m_changed;
};
