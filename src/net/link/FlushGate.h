#pragma once

#include <atomic>
#include <deque>
#include <mutex>

class SenderWake;

// The tokens that limit how many channels replay their backlog after a login at the same time.
// Taking never waits: a sender that finds no token leaves its bell and sleeps, and each release
// rings the longest-waiting bell. Keeps the peak of tokens in use for the link log and the tests.
class FlushGate
{
public:
    explicit FlushGate(int tokens);

    // waiter, when given, is rung once a token may be free again.
    bool tryAcquire(SenderWake *waiter = nullptr);
    void release();
    // A waiting sender that gives up; its turn passes to the next one.
    void forget(SenderWake *waiter);

    int tokens() const { return m_total; }
    int inUse() const { return m_used.load(); }
    int peak() const { return m_highest.load(); }
    // The senders that found no token and wait for a ring.
    int waitingCount() const;

private:
    void ringNextLocked();

    const int m_total;
    mutable std::mutex m_mutex;  // guards the changes of used and highest, and waiters
    std::atomic<int> m_used{0};
    std::atomic<int> m_highest{0};
    std::deque<SenderWake *> m_waiters;
};
