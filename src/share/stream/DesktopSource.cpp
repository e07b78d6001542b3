#include "share/stream/DesktopSource.h"

#include "media/capture/DesktopCapturer.h"

DesktopSource::DesktopSource()
{
    m_capturerFactory = [] { return std::make_unique<DesktopCapturer>(); };
}

DesktopSource::~DesktopSource()
{
    close();
}

bool DesktopSource::open()
{
    if (m_capturer)
        return true;
    auto capturer = m_capturerFactory ? m_capturerFactory() : nullptr;
    if (!capturer || !capturer->open(MaxWidth, MaxHeight, true))
        return false;
    capturer->setSkipUnchanged(true);
    m_capturer = std::move(capturer);
    m_ring = std::make_unique<RingQueue<RawVideoFrame>>(RawRingSlots);
    return true;
}

int DesktopSource::width() const
{
    return m_capturer ? m_capturer->width() : 0;
}

int DesktopSource::height() const
{
    return m_capturer ? m_capturer->height() : 0;
}

void DesktopSource::startCapture(FrameRateController *rate, WorkSignal *signal)
{
    if (!m_capturer || m_loop)
        return;
    m_loop = std::make_unique<DesktopCaptureLoop>(m_captureClock);
    m_loop->start(m_capturer.get(), m_ring.get(), rate, signal);
}

void DesktopSource::stopCapture()
{
    if (m_loop)
        m_loop->stop();
    m_loop.reset();
}

void DesktopSource::close()
{
    // The capture thread goes before the capturer and the ring it uses.
    stopCapture();
    if (m_capturer)
        m_capturer->close();
    m_capturer.reset();
    if (m_ring)
        m_ring->clear();
    m_ring.reset();
}
