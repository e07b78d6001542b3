#include "net/link/SenderWake.h"

void SenderWake::ring()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        rung = true;
    }
    bell.notify_one();
}

bool SenderWake::wait(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mutex);
    const bool wasRung = bell.wait_for(lock, bound, [this] { return rung; });
    rung = false;
    return wasRung;
}
