#pragma once

#include <QtGlobal>

#include <mutex>

// A shared budget of at most ten units: how many peers one serving end takes on at a time.
// Every operation holds the mutex, so planners on several threads can share one counter.
class DispatchCounter
{
public:
    static constexpr int Limit = 10;

    // Adds n (0..255) when the count stays at most Limit; otherwise leaves it and returns false.
    bool tryAcquire(int n);
    void release(int n);
    void reset();
    int count() const;

private:
    mutable std::mutex m_mutex; // guards m_count
    int m_count = 0;
};
