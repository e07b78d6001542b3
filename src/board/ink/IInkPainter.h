#pragma once

#include <QRectF>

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
};
