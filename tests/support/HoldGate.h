#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Holds the threads that reach it until the test lets them go (at most `longest`, 30 s unless the
// test sets it), and tells the test when one has arrived.
struct HoldGate
{
    void hold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, longest, [this] { return released; });
    }
    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::chrono::seconds longest{30};
};
