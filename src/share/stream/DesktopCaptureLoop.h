#pragma once

#include "media/codec/RawVideoFrame.h"
#include "net/base/RingQueue.h"

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class DesktopCapturer;
class FrameRateController;
class WorkSignal;

// The capture thread of a desktop stream: takes a picture of the desktop at deadlines one frame
// rate controller's interval apart and queues it for the encoder, and sleeps until the next one
// is due, so a still desktop costs a look for changes and nothing more. A turn that ends past the
// next deadline skips the deadlines it missed. The capturer skips
// unchanged pictures; when none came for a second, the last one is queued again asking for a key
// frame, so that a receiver that joins a still desktop still gets a picture. The capturer is
// opened and closed by the owner, around start and stop.
class DesktopCaptureLoop
{
public:
    // Milliseconds of a monotonic clock; the default is the loop's own elapsed timer, restarted at
    // start. Pictures are stamped with it.
    using Clock = std::function<qint64()>;

    static constexpr qint64 RepeatAfterMs = 1000;
    // How long the loop waits for the encoder when the ring is full.
    static constexpr int FullRingWaitMs = 5;

    explicit DesktopCaptureLoop(Clock clock = {});
    ~DesktopCaptureLoop();
    DesktopCaptureLoop(const DesktopCaptureLoop &) = delete;
    DesktopCaptureLoop &operator=(const DesktopCaptureLoop &) = delete;

    // The ring, controller and signal (may be null) belong to the stream. Without a thread the
    // caller turns step itself.
    void start(DesktopCapturer *capturer, RingQueue<RawVideoFrame> *ring, FrameRateController *rate,
               WorkSignal *signal, bool withThread = true);
    // Joins the thread and frees the pictures the loop held.
    void stop();
    bool isRunning() const { return m_running.load(); }

    // One turn: captures or repeats a picture when one is due; returns the ms until the next turn
    // (0 when it is due already).
    int step();

    // Pictures queued since start: new ones, and repeats of the last one.
    int capturedCount() const { return m_captured.load(); }
    int repeatedCount() const { return m_repeated.load(); }

private:
    qint64 now() const;
    void run();
    bool queue(std::unique_ptr<RawVideoFrame> &picture, qint64 at);
    // Moves the deadline on by one interval, or past now when the turn overran it; returns the
    // ms until it.
    int scheduleNext(int interval);

    Clock m_clock;
    QElapsedTimer m_timer;
    DesktopCapturer *m_capturer = nullptr;
    RingQueue<RawVideoFrame> *m_ring = nullptr;
    FrameRateController *m_rate = nullptr;
    WorkSignal *m_signal = nullptr;
    int m_frameSize = 0;
    int m_width = 0;
    int m_height = 0;

    std::atomic<bool> m_running{false};
    std::thread m_thread;
    // Guards nothing but the wake-up: stop() notifies m_wake under it so that no sleep misses it.
    std::mutex m_sleepMutex;
    std::condition_variable m_wake;

    // The capture thread's alone while it runs.
    std::unique_ptr<RawVideoFrame> m_fresh;
    std::unique_ptr<RawVideoFrame> m_last;
    qint64 m_lastQueued = 0;
    bool m_queuedAny = false;
    bool m_repeating = false;
    // The deadline of the next turn, on the loop's clock; set by the first turn.
    bool m_scheduled = false;
    qint64 m_due = 0;
    std::atomic<int> m_captured{0};
    std::atomic<int> m_repeated{0};
};
