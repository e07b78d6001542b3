#pragma once

#include "board/graphics/GraphicPaint.h"
#include "board/ink/IInkPainter.h"
#include "board/ink/InkPaintedItem.h"

#include <QImage>
#include <QPainter>

// Stands between an ink manager and its drawing surface as the scene graph does for a window:
// passes every repaint request on, notes the item area it names, and repaints just that area of
// a kept picture, so a test sees what the screen would show after each step.
class SurfaceRepaints : public IInkPainter
{
public:
    explicit SurfaceRepaints(InkPaintedItem *surface)
        : m_surface(surface)
    {
    }

    void update() override
    {
        m_dirty = QRectF(0, 0, m_surface->width(), m_surface->height());
        m_surface->update();
    }
    void updateLive(const QRectF &area) override
    {
        note(area);
        m_surface->updateLive(area);
    }
    void updateCommitted(const GraphicBasic *graphic) override
    {
        note(paintedArea(graphic));
        m_surface->updateCommitted(graphic);
    }
    void updateAreas(const QVector<QRectF> &areas) override
    {
        for (const QRectF &area : areas)
            note(area);
        m_surface->updateAreas(areas);
    }
    void updateEdited(const GraphicBasic *graphic, const QRectF &before) override
    {
        note(before | paintedArea(graphic));
        m_surface->updateEdited(graphic, before);
    }
    void prepareEdit(const GraphicBasic *graphic) override { m_surface->prepareEdit(graphic); }

    // The item area asked for since the last repaint, in item pixels.
    QRect dirty() const { return m_dirty.toAlignedRect().adjusted(-2, -2, 2, 2) & shownRect(); }
    // Repaints the asked area of shown (item pixels; the item's size), as the item's next frame
    // would: the area is cleared, then the surface paints with its clip set to it.
    void repaint(QImage &shown)
    {
        const QRect area = dirty();
        m_dirty = QRectF();
        if (area.isEmpty())
            return;
        QPainter painter(&shown);
        painter.setClipRect(area);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_surface->paint(&painter);
    }

private:
    QRect shownRect() const { return QRect(0, 0, int(m_surface->width()), int(m_surface->height())); }
    void note(const QRectF &inkArea)
    {
        const double scale = m_surface->inkScale();
        m_dirty |= QRectF(inkArea.topLeft() * scale, inkArea.size() * scale);
    }

    InkPaintedItem *m_surface;
    QRectF m_dirty;
};
