#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QVector>

#include <functional>

class QPainter;

// A kept picture of part of a page, in device pixels, and the region in which it no longer
// shows what it should. Changes only mark regions stale; a stale region is cleared and painted
// again when it is next needed, so that a change costs what lies in its area, not the page.
class InkPicture
{
public:
    // Paints what belongs in the picture into each of rects (device pixels), which are clear,
    // clipping each to its rect. The painter maps device pixels.
    using Draw = std::function<void(QPainter &painter, const QVector<QRect> &rects)>;

    // Takes the size in device pixels; a picture of another size is new and stale everywhere.
    void fit(const QSize &size);
    void markStale(const QRegion &region);
    void markAllStale();
    const QRegion &stale() const { return m_stale; }

    // Makes region (device pixels) right: its stale part is cleared and drawn again.
    void refresh(const QRegion &region, const Draw &draw);
    // Paints on the picture as it stands, in device pixels (for a graphic added on top).
    QImage &image() { return m_image; }
    const QImage &image() const { return m_image; }

private:
    QImage m_image;
    QRegion m_stale;
};
