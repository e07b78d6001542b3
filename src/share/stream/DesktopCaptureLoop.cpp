#include "share/stream/DesktopCaptureLoop.h"

#include "media/capture/DesktopCapturer.h"
#include "media/rtp/FrameRateController.h"
#include "net/base/WorkSignal.h"

#include <QDebug>

#include <algorithm>
#include <chrono>

#include <pthread.h>

DesktopCaptureLoop::DesktopCaptureLoop(Clock clock) : m_clock(std::move(clock)) {}

DesktopCaptureLoop::~DesktopCaptureLoop()
{
    stop();
}

qint64 DesktopCaptureLoop::now() const
{
    return m_clock ? m_clock() : m_timer.elapsed();
}

void DesktopCaptureLoop::start(DesktopCapturer *capturer, RingQueue<RawVideoFrame> *ring, FrameRateController *rate,
                               WorkSignal *signal, bool withThread)
{
    if (m_running.load() || m_thread.joinable() || !capturer || !ring || !rate)
        return;
    m_capturer = capturer;
    m_ring = ring;
    m_rate = rate;
    m_signal = signal;
    m_width = capturer->width();
    m_height = capturer->height();
    m_frameSize = RawVideoFrame::i420Size(m_width, m_height);
    m_lastQueued = 0;
    m_queuedAny = false;
    m_scheduled = false;
    m_due = 0;
    m_repeating = false;
    m_captured = 0;
    m_repeated = 0;
    m_timer.restart();
    m_running = true;
    if (withThread) {
        m_thread = std::thread(&DesktopCaptureLoop::run, this);
        // Named so that a report of the process's threads tells the capture's share of the CPU.
        pthread_setname_np(m_thread.native_handle(), "share-capture");
    }
}

void DesktopCaptureLoop::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_running = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_fresh.reset();
    m_last.reset();
}

void DesktopCaptureLoop::run()
{
    while (m_running.load()) {
        const int wait = step();
        std::unique_lock<std::mutex> lock(m_sleepMutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(std::max(1, wait)), [this] { return !m_running.load(); });
    }
}

int DesktopCaptureLoop::step()
{
    if (!m_running.load() || m_frameSize <= 0)
        return FullRingWaitMs;
    const qint64 at = now();
    const int interval = std::max(1, m_rate->interval());
    if (!m_scheduled) {
        m_scheduled = true;
        m_due = at;
    }
    if (at < m_due)
        return int(m_due - at);
    if (!m_ring->hasRoom())
        return FullRingWaitMs;
    if (!m_fresh)
        m_fresh = std::make_unique<RawVideoFrame>(m_frameSize);
    if (m_capturer->capture(m_fresh->data)) {
        if (!m_last)
            m_last = std::make_unique<RawVideoFrame>(m_frameSize);
        m_fresh->width = m_width;
        m_fresh->height = m_height;
        m_fresh->pts = double(at);
        m_last->copyFrom(*m_fresh);
        if (queue(m_fresh, at)) {
            ++m_captured;
            m_repeating = false;
        }
        return scheduleNext(interval);
    }
    if (m_last && at - m_lastQueued > RepeatAfterMs) {
        // Nothing changed for a while: the last picture again, as a key frame, so that a receiver
        // that came late (or lost the last key frame) gets the picture without waiting for a change.
        if (!m_repeating)
            qDebug() << "no captured but use last";
        m_repeating = true;
        auto copy = std::make_unique<RawVideoFrame>(m_frameSize);
        copy->copyFrom(*m_last);
        copy->pts = double(at);
        copy->keyFrameWanted = 1;
        if (queue(copy, at))
            ++m_repeated;
    }
    return scheduleNext(interval);
}

int DesktopCaptureLoop::scheduleNext(int interval)
{
    // The next turn is due a period after the last deadline, not after this turn ended: the
    // capture's own time and the wake-up's lateness would otherwise lengthen every period. A turn
    // that ended past the next deadline (a slow capture, a thread held off the processor) takes
    // the first deadline still ahead: the turns it missed are skipped, not caught up in a burst.
    m_due += interval;
    const qint64 after = now();
    if (after > m_due)
        m_due += ((after - m_due) / interval + 1) * interval;
    return int(m_due - after);
}

bool DesktopCaptureLoop::queue(std::unique_ptr<RawVideoFrame> &picture, qint64 at)
{
    if (!m_ring->push(picture.get()))
        return false;
    picture.release();
    m_lastQueued = at;
    m_queuedAny = true;
    if (m_signal)
        m_signal->notify();
    return true;
}
