#pragma once

#include "platform/Futex.h"

#include <atomic>
#include <chrono>
#include <cstdint>

// Wakes threads that have nothing to do when another thread queued or took something. A thread
// reads the generation, looks for work, and when there is none waits for a newer generation, up to
// its next deadline: a notify between the look and the wait is never lost, so the bound is only a
// safety net, never the pace of the thread. Rings notify their own signal on every push and pop
// (RingQueue); the threads of one stream may share one.
// A notify takes no lock: one that finds no thread waiting costs two atomic operations, one that
// finds some wakes them without waiting for anything, so a thread that must keep time (a player)
// is never held up by a lower-priority thread (an encoder) that waits on the same signal.
class WorkSignal
{
public:
    std::uint64_t generation() const { return m_generation.load(); }

    void notify()
    {
        m_generation.fetch_add(1);
        // A waiter counted itself before its last look at the generation: either that look sees
        // the increment, or this load sees the waiter and wakes it; a wake before it sleeps finds
        // the generation changed and does not let it sleep.
        if (m_waiters.load() == 0)
            return;
        Futex::wakeAll(m_generation);
    }

    // Returns at once when something was notified since `seen` was read; true when something
    // was, false when the bound passed first.
    bool waitFor(std::uint64_t seen, std::chrono::microseconds bound)
    {
        if (m_generation.load() != seen)
            return true;
        if (bound.count() <= 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        m_waiters.fetch_add(1);
        bool changed = false;
        for (;;) {
            if (m_generation.load() != seen) {
                changed = true;
                break;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            Futex::wait(m_generation, std::uint32_t(seen), left);
        }
        m_waiters.fetch_sub(1);
        return changed;
    }

private:
    // The generation is the futex word: 32 bits, compared for change only, so its wrap does not
    // matter (a waiter would have to miss four billion notifies within its bound).
    std::atomic<std::uint32_t> m_generation{0};
    std::atomic<int> m_waiters{0};
};
