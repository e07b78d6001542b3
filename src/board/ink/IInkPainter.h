#pragma once

#include <QRectF>
#include <QVector>

class GraphicBasic;

// The drawing surface of an ink manager: asks for a repaint.
class IInkPainter
{
public:
    virtual ~IInkPainter() = default;
    // Anything may have changed.
    virtual void update() = 0;
    // Only the graphic being drawn grew, inside area (ink units); the rest of the page stands.
    virtual void updateLive(const QRectF &area) { Q_UNUSED(area) update(); }
    // The graphic being drawn was finished; it is the last graphic of the current layer.
    virtual void updateCommitted(const GraphicBasic *graphic) { Q_UNUSED(graphic) update(); }
    // What is drawn changed inside these areas (ink units) only.
    virtual void updateAreas(const QVector<QRectF> &areas) { Q_UNUSED(areas) update(); }
    // Only graphic changed, and it covered before (ink units) until then: one step of a gesture
    // that edits it, which more steps may follow.
    virtual void updateEdited(const GraphicBasic *graphic, const QRectF &before)
    {
        Q_UNUSED(graphic) Q_UNUSED(before) update();
    }
    // graphic was selected: gestures on it may follow. Nothing changed.
    virtual void prepareEdit(const GraphicBasic *graphic) { Q_UNUSED(graphic) }
};
