#pragma once

#include <atomic>

// The tokens that limit how many channels replay their backlog after a login at the same time.
// Taking never waits; the sender threads poll. Keeps the peak of tokens in use for the link log
// and the tests.
class FlushGate
{
public:
    explicit FlushGate(int tokens);

    bool tryAcquire();
    void release();

    int tokens() const { return total; }
    int inUse() const { return used.load(); }
    int peak() const { return highest.load(); }

private:
    const int total;
    std::atomic<int> used{0};
    std::atomic<int> highest{0};
};
