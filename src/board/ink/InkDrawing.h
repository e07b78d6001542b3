#pragma once

#include "board/ink/InkBasic.h"

#include <QLineF>
#include <QMap>
#include <QPointF>

class IInkManager;
class MenuEraser;
class MenuMosaic;
class MenuPen;
class MenuShape;

// Turns one pointer gesture into a new graphic of the layer, or with the eraser into erasure
// of the graphics it crosses; the release pushes one record.
class InkDrawing : public InkBasic
{
public:
    explicit InkDrawing(InkItem *ink)
        : InkBasic(ink)
    {
    }

    void drawPress(const QPointF &point, double pressure, IInkManager *manager, MenuEraser *eraser, MenuPen *pen,
                   MenuShape *shape, MenuMosaic *mosaic);
    void drawMove(const QLineF &segment, double pressure, MenuEraser *eraser, IInkManager *manager);
    // True when a record was pushed.
    bool drawRelease(IInkManager *manager, MenuShape *shape, MenuEraser *eraser, int group);

    // The graphic being drawn; null between gestures.
    GraphicBasic *currentGraphic() const { return m_current; }

private:
    bool releaseErase(MenuEraser *eraser, int group);
    bool releaseDrawing(IInkManager *manager, MenuShape *shape);
    // A stroke or mosaic that took its last point is recorded and goes on as a new graphic.
    void continueIfFull(IInkManager *manager);

    GraphicBasic *m_current = nullptr;
    QMap<int, GraphicBasic *> m_hits;
};
