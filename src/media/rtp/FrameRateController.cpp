#include "media/rtp/FrameRateController.h"

#include <algorithm>

FrameRateController::FrameRateController(Clock clock)
    : m_clock(std::move(clock))
{
    m_timer.start();
    reset(3, 25, 20);
}

qint64 FrameRateController::now() const
{
    return m_clock ? m_clock() : m_timer.nsecsElapsed() / 1000;
}

void FrameRateController::reset(int minimumFps, int maximumFps, int fastWaitMs)
{
    m_minimumFps = std::max(1, minimumFps);
    m_maximumFps = std::max(m_minimumFps, maximumFps);
    m_fastWait = fastWaitMs;
    m_slowWait = ceilDiv(1000, m_maximumFps);
    m_longestTry = ceilDiv(1000, m_minimumFps);
    m_started = false;
    setFps(m_maximumFps);
}

void FrameRateController::setFps(int fps)
{
    m_fps = fps;
    m_interval = ceilDiv(1000, fps);
}

void FrameRateController::update(int waitMs)
{
    const qint64 t = now();
    if (!m_started) {
        m_started = true;
        m_lastChange = t;
    }
    const int fps = m_fps.load();
    if (waitMs >= m_slowWait) {
        setFps(m_minimumFps);
    } else if (waitMs >= m_fastWait) {
        setFps(std::max(m_minimumFps, ceilDiv(fps, 2)));
    } else {
        if (t - m_lastChange <= 1000000 || fps >= m_maximumFps)
            return;
        setFps(std::min(m_maximumFps, fps + m_minimumFps));
    }
    m_lastChange = t;
}
