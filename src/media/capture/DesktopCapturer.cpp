#include "media/capture/DesktopCapturer.h"

#include "platform/IScreenGrabber.h"

#include <QDebug>

#include <algorithm>

extern "C" {
#include <libavutil/pixfmt.h>
}

DesktopCapturer::DesktopCapturer(GrabberFactory factory) : m_factory(std::move(factory))
{
    if (!m_factory)
        m_factory = [] { return createScreenGrabber(); };
}

DesktopCapturer::~DesktopCapturer()
{
    close();
}

float DesktopCapturer::scaleFor(int width, int height, int maxWidth, int maxHeight)
{
    if (maxWidth == 0 || maxHeight == 0)
        return 1.0f;
    const float byWidth = float(width) / float(maxWidth);
    const float byHeight = float(height) / float(maxHeight);
    return std::max(1.0f, std::max(byWidth, byHeight));
}

QSize DesktopCapturer::outputSizeFor(int width, int height, float scale)
{
    const int w = int(double(width) / double(scale)) & ~3;
    const int h = int(double(height) / double(scale)) & ~1;
    return QSize(w, h);
}

void DesktopCapturer::setDrawCursor(bool draw)
{
    m_drawCursor = draw;
    if (m_grabber)
        m_grabber->setDrawCursor(draw);
}

bool DesktopCapturer::open(int maxWidth, int maxHeight, bool preferGpu)
{
    Q_UNUSED(preferGpu)
    close();
    m_grabber = m_factory();
    if (!m_grabber || !m_grabber->open()) {
        m_grabber.reset();
        return false;
    }
    m_grabber->setDrawCursor(m_drawCursor);
    m_monitorWidth = m_grabber->monitor().width();
    m_monitorHeight = m_grabber->monitor().height();
    m_scale = scaleFor(m_monitorWidth, m_monitorHeight, maxWidth, maxHeight);
    const QSize output = outputSizeFor(m_monitorWidth, m_monitorHeight, m_scale);
    if (output.isEmpty() || !m_converter.open(m_monitorWidth, m_monitorHeight, output.width(), output.height(),
                                              AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P)) {
        qWarning() << "desktop capture: cannot convert a screen of" << m_monitorWidth << "x" << m_monitorHeight;
        close();
        return false;
    }
    m_outputWidth = output.width();
    m_outputHeight = output.height();
    return true;
}

bool DesktopCapturer::capture(unsigned char *buffer)
{
    if (!m_grabber || !buffer)
        return false;
    if (m_skipUnchanged && !m_grabber->hasChanged())
        return false;
    int stride = 0;
    const unsigned char *pixels = m_grabber->grab(&stride);
    if (!pixels)
        return false;
    m_converter.convertRows(pixels, stride, buffer);
    return true;
}

void DesktopCapturer::close()
{
    m_converter.close();
    if (m_grabber)
        m_grabber->close();
    m_grabber.reset();
    m_scale = 1.0f;
    m_monitorWidth = m_monitorHeight = m_outputWidth = m_outputHeight = 0;
}
