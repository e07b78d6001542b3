#include "net/link/FlushGate.h"

#include "net/link/SenderWake.h"

#include <algorithm>

FlushGate::FlushGate(int tokens) : total(tokens) {}

bool FlushGate::tryAcquire(SenderWake *waiter)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (waiter)
        waiters.erase(std::remove(waiters.begin(), waiters.end(), waiter), waiters.end());
    const int now = used.load();
    if (now >= total) {
        if (waiter)
            waiters.push_back(waiter);
        return false;
    }
    used.store(now + 1);
    if (now + 1 > highest.load())
        highest.store(now + 1);
    return true;
}

void FlushGate::release()
{
    std::lock_guard<std::mutex> lock(mutex);
    const int now = used.load();
    if (now > 0)
        used.store(now - 1);
    ringNextLocked();
}

void FlushGate::forget(SenderWake *waiter)
{
    std::lock_guard<std::mutex> lock(mutex);
    waiters.erase(std::remove(waiters.begin(), waiters.end(), waiter), waiters.end());
    // It may have been rung for a token it will not take now.
    ringNextLocked();
}

int FlushGate::waitingCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return int(waiters.size());
}

void FlushGate::ringNextLocked()
{
    if (waiters.empty() || used.load() >= total)
        return;
    SenderWake *next = waiters.front();
    waiters.pop_front();
    next->ring();
}
