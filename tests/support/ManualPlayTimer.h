#pragma once

#include "board/ink/PlayTimer.h"

// Test double of the replay's step timer: never fires by itself; fire() runs one timeout when
// the timer is running, as the event loop would after one interval.
class ManualPlayTimer : public PlayTimer
{
public:
    void setTimeout(std::function<void()> timeout) override { m_timeout = std::move(timeout); }
    void setInterval(int milliseconds) override { m_interval = milliseconds; }
    int interval() const override { return m_interval; }
    void start() override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    // False when the timer was not running (nothing fired).
    bool fire()
    {
        if (!m_active || !m_timeout)
            return false;
        m_timeout();
        return true;
    }

private:
    std::function<void()> m_timeout;
    int m_interval = 0;
    bool m_active = false;
};
