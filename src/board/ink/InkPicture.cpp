#include "board/ink/InkPicture.h"

#include <QPainter>

void InkPicture::fit(const QSize &size)
{
    if (m_image.size() == size && !m_image.isNull())
        return;
    m_image = size.isEmpty() ? QImage() : QImage(size, QImage::Format_ARGB32_Premultiplied);
    markAllStale();
}

void InkPicture::markStale(const QRegion &region)
{
    m_stale += region & m_image.rect();
}

void InkPicture::markAllStale()
{
    m_stale = QRegion(m_image.rect());
}

void InkPicture::refresh(const QRegion &region, const Draw &draw)
{
    const QRegion todo = region & m_stale;
    if (todo.isEmpty() || m_image.isNull())
        return;
    m_stale -= todo;
    QVector<QRect> rects;
    for (const QRect &rect : todo)
        rects.append(rect);
    QPainter painter(&m_image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &rect : qAsConst(rects))
        painter.fillRect(rect, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    draw(painter, rects);
}
