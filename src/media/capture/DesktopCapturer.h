#pragma once

#include "media/capture/PixelConverter.h"

#include <QSize>

#include <functional>
#include <memory>

class IScreenGrabber;

// Turns the picture of the primary monitor, with the pointer drawn in, into packed I420 frames no
// larger than the bound given to open. The monitor is divided by one scale factor, so its aspect
// stays; the output width is a multiple of 4 and the height even.
class DesktopCapturer
{
public:
    using GrabberFactory = std::function<std::unique_ptr<IScreenGrabber>()>;

    // The factory makes the platform's grabber; the default is the display of the environment.
    explicit DesktopCapturer(GrabberFactory factory = {});
    ~DesktopCapturer();
    DesktopCapturer(const DesktopCapturer &) = delete;
    DesktopCapturer &operator=(const DesktopCapturer &) = delete;

    // Sizes everything for the bound (0 for either means no bound). The picture is scaled and
    // converted on the processor on this system, so preferGpu is accepted and not used. False when
    // the screen cannot be captured; width and height are then 0.
    bool open(int maxWidth, int maxHeight, bool preferGpu);
    // Size of every frame; a buffer for capture holds width x height x 3 / 2 bytes.
    int width() const { return m_outputWidth; }
    int height() const { return m_outputHeight; }
    int monitorWidth() const { return m_monitorWidth; }
    int monitorHeight() const { return m_monitorHeight; }
    float scale() const { return m_scale; }
    // One new picture into the buffer; false when none could be taken (the caller keeps its last),
    // and, while unchanged pictures are skipped, when nothing on the monitor changed since the last.
    bool capture(unsigned char *buffer);
    // A streaming sender skips unchanged pictures (off from construction): a still desktop then
    // costs neither a grab nor a conversion.
    void setSkipUnchanged(bool skip) { m_skipUnchanged = skip; }
    bool skipUnchanged() const { return m_skipUnchanged; }
    void close();

    bool drawCursor() const { return m_drawCursor; }
    void setDrawCursor(bool draw);

    // The size rule: scale = max(1, width / maxWidth, height / maxHeight) in single precision; the
    // output is the monitor divided by it, truncated, width down to a multiple of 4, height to even.
    static float scaleFor(int width, int height, int maxWidth, int maxHeight);
    static QSize outputSizeFor(int width, int height, float scale);

private:
    GrabberFactory m_factory;
    std::unique_ptr<IScreenGrabber> m_grabber;
    PixelConverter m_converter;
    bool m_drawCursor = true;
    bool m_skipUnchanged = false;
    float m_scale = 1.0f;
    int m_monitorWidth = 0;
    int m_monitorHeight = 0;
    int m_outputWidth = 0;
    int m_outputHeight = 0;
};
