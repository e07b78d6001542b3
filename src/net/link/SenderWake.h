#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// The doorbell of a sender thread that sleeps until there is something for it to do: a box that
// queues a command, the socket thread that frees room in the frame ring, the gate that frees a
// flush token, or the stop of the link ring it. A ring that comes while the sender is busy is
// kept, so the next wait returns at once and nothing queued is slept over.
class SenderWake
{
public:
    void ring();

    // Sleeps until rung (since the last wait returned) or until the bound passes; true when rung.
    bool wait(std::chrono::milliseconds bound);

private:
    std::mutex m_mutex;  // guards rung
    std::condition_variable m_bell;
    bool m_rung = false;
};

// The slot of a box where the sender of the linked seat hangs its bell. The box calls ring under
// its own lock after a post, and attach and detach take that same lock, so the bell is never
// rung after the sender detached it.
class SenderWakeSlot
{
public:
    void attach(SenderWake *wake) { m_current = wake; }
    // Only the bell that is hung here is taken down (a later link may already have hung its own).
    void detach(SenderWake *wake)
    {
        if (m_current == wake)
            m_current = nullptr;
    }
    void ring() const
    {
        if (m_current)
            m_current->ring();
    }

private:
    SenderWake *m_current = nullptr;
};
