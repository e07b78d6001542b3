#include "media/render/YUV420_Render.h"

#include <cstring>

YUV420_Render::YUV420_Render(QObject *parent) : QObject(parent) {}

YUV420_Render::~YUV420_Render()
{
    if (m_surface && m_surface->isActive())
        m_surface->stop();
}

void YUV420_Render::setVideoSurface(QAbstractVideoSurface *surface)
{
    if (m_surface != surface && m_surface && m_surface->isActive())
        m_surface->stop();
    m_surface = surface;
    if (m_surface)
        m_surface->start(m_format);
}

void YUV420_Render::setWidth(int w)
{
    m_width = w;
    emit widthChanged();
}

void YUV420_Render::setHeight(int h)
{
    m_height = h;
    emit heightChanged();
}

void YUV420_Render::render(int width, int height, const QByteArray &data)
{
    setWidth(width);
    setHeight(height);
    if (!m_isRendered) {
        m_isRendered = true;
        emit isRenderedChanged();
    }
    if (width <= 0 || height <= 0)
        return;
    const qint64 len = qint64(width) * height * 3 / 2;
    // A short array would be read past its end: such a picture is not presented.
    if (data.size() < len)
        return;
    QVideoFrame frame(int(len), QSize(width, height), width, QVideoFrame::Format_YUV420P);
    if (!frame.map(QAbstractVideoBuffer::WriteOnly))
        return;
    std::memcpy(frame.bits(), data.constData(), size_t(len));
    frame.unmap();
    frame.setStartTime(0);
    presentFrame(frame);
}

void YUV420_Render::presentFrame(const QVideoFrame &frame)
{
    if (!m_formatSet || m_format.frameWidth() != frame.width() || m_format.frameHeight() != frame.height()) {
        m_formatSet = true;
        configureSurface(frame.width(), frame.height(), frame.pixelFormat());
    }
    if (m_surface)
        m_surface->present(frame);
}

void YUV420_Render::configureSurface(int w, int h, QVideoFrame::PixelFormat pixelFormat)
{
    m_format = QVideoSurfaceFormat(QSize(w, h), pixelFormat, QAbstractVideoBuffer::NoHandle);
    if (!m_surface)
        return;
    if (m_surface->isActive())
        m_surface->stop();
    m_format = m_surface->nearestFormat(m_format);
    m_surface->start(m_format);
}

void YUV420_Render::clear()
{
    if (m_surface)
        m_surface->stop();
    if (m_isRendered) {
        m_isRendered = false;
        emit isRenderedChanged();
    }
}
