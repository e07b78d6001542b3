#pragma once

#include "media/codec/RawVideoFrame.h"
#include "net/base/RingQueue.h"
#include "share/stream/DesktopCaptureLoop.h"

#include <functional>
#include <memory>

class DesktopCapturer;
class FrameRateController;
class WorkSignal;

// The desktop as the source of a picture stream: the primary monitor, at most 1920 x 1080, its
// unchanged pictures skipped, captured by a DesktopCaptureLoop into a raw ring of five pictures
// for the stream's encoder. Open it before the stream starts (the stream needs its size), start
// the capture once the stream takes pictures, stop the capture before the stream stops and close
// the source after (which empties the ring). GUI thread, but for the capture loop's thread.
class DesktopSource
{
public:
    static constexpr int RawRingSlots = 5;
    static constexpr int MaxWidth = 1920;
    static constexpr int MaxHeight = 1080;

    // Makes the capturer; tests hand in one over their own screen.
    using CapturerFactory = std::function<std::unique_ptr<DesktopCapturer>()>;

    DesktopSource();
    ~DesktopSource();
    DesktopSource(const DesktopSource &) = delete;
    DesktopSource &operator=(const DesktopSource &) = delete;

    // Only while closed.
    void setCapturerFactory(CapturerFactory factory) { m_capturerFactory = std::move(factory); }
    void setCaptureClock(DesktopCaptureLoop::Clock clock) { m_captureClock = std::move(clock); }

    // False, with nothing open, when the desktop cannot be captured.
    bool open();
    bool isOpen() const { return m_capturer != nullptr; }
    int width() const;
    int height() const;
    RingQueue<RawVideoFrame> *ring() const { return m_ring.get(); }

    // The stream's rate controller and wake-up signal; only while open.
    void startCapture(FrameRateController *rate, WorkSignal *signal);
    // Joins the capture thread.
    void stopCapture();
    // Stops the capture, closes the capturer and frees the pictures still queued.
    void close();

    DesktopCapturer *capturer() const { return m_capturer.get(); }
    DesktopCaptureLoop *loop() const { return m_loop.get(); }

private:
    CapturerFactory m_capturerFactory;
    DesktopCaptureLoop::Clock m_captureClock;
    std::unique_ptr<DesktopCapturer> m_capturer;
    std::unique_ptr<RingQueue<RawVideoFrame>> m_ring;
    std::unique_ptr<DesktopCaptureLoop> m_loop;
};
