#pragma once

#include <atomic>

// A phone's hardware camera encoder; on the desktop it only keeps its running flag.
class QtAndroidVideoEncoder
{
public:
    void stop() { m_running = false; }
    bool running() const { return m_running; }

private:
    std::atomic_bool m_running {false};
};
