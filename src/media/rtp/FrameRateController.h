#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <atomic>
#include <functional>

// Turns the time a video frame had to wait for the sender into the frame rate the capture side
// uses: a slow wait drops to the minimum, a middling one halves the rate, and fast waits raise it
// by the minimum once a second up to the maximum. Updated by the sender thread, read by the capture
// thread (interval and fps are atomics).
class FrameRateController
{
public:
    // Microseconds of a monotonic clock; the default is the controller's own elapsed timer.
    using Clock = std::function<qint64()>;

    explicit FrameRateController(Clock clock = {});

    void reset(int minimumFps, int maximumFps, int fastWaitMs);
    void update(int waitMs);

    int fps() const { return m_fps.load(); }
    // ms between two captures: ceil(1000 / fps).
    int interval() const { return m_interval.load(); }
    // The longest the sender tries for its permits before it waits for them outright.
    int longestWait() const { return m_longestTry; }
    int minimumFps() const { return m_minimumFps; }
    int maximumFps() const { return m_maximumFps; }
    bool isStarted() const { return m_started; }

private:
    static int ceilDiv(int a, int b) { return (a + b - 1) / b; }
    qint64 now() const;
    void setFps(int fps);

    Clock m_clock;
    QElapsedTimer m_timer;
    int m_minimumFps = 3;
    int m_maximumFps = 25;
    int m_fastWait = 20;
    int m_slowWait = 40;
    int m_longestTry = 334;
    bool m_started = false;
    qint64 m_lastChange = 0; // us
    std::atomic<int> m_fps{25};
    std::atomic<int> m_interval{40};
};
