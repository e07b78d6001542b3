#pragma once

#include <QRectF>

class DragGraphicBar;
class DragLine;
class DragRectangle;
class GraphicBasic;
class MenuEraser;
class MenuMosaic;
class MenuPen;
class MenuShape;

// What a layer's editing helpers reach the ink manager through: the drawing tool, the
// selection overlays, the colour bar, the tool menus and the repaint requests.
class IInkManager
{
public:
    virtual ~IInkManager() = default;

    virtual int graphicType() const = 0;
    // Stores the tool and signals every time.
    virtual void setGraphicType(int graphicType) = 0;

    virtual DragRectangle *dragRectangle() = 0;
    virtual DragLine *dragLine() = 0;
    virtual DragGraphicBar *dragGraphicBar() = 0;
    virtual MenuPen *menuPen() = 0;
    virtual MenuShape *menuShape() = 0;
    virtual MenuEraser *menuEraser() = 0;
    virtual MenuMosaic *menuMosaic() = 0;

    // What is drawn changed; the manager repaints once after the call that asked.
    virtual void requestRepaint() = 0;
    // Only the graphic being drawn grew, inside area (ink units).
    virtual void requestLiveRepaint(const QRectF &area) { Q_UNUSED(area) requestRepaint(); }
    // The graphic being drawn was finished as the last graphic of the current layer.
    virtual void requestCommitRepaint(const GraphicBasic *graphic) { Q_UNUSED(graphic) requestRepaint(); }
    // What is drawn changed inside area (ink units) only.
    virtual void requestAreaRepaint(const QRectF &area) { Q_UNUSED(area) requestRepaint(); }
    // A gesture changed graphic alone, which covered before (ink units; paintedArea) until then.
    virtual void requestEditRepaint(const GraphicBasic *graphic, const QRectF &before)
    {
        Q_UNUSED(graphic) Q_UNUSED(before) requestRepaint();
    }
};
