#pragma once

#include "board/ink/IInkPainter.h"
#include "board/ink/InkPicture.h"
#include "board/ink/InkRender.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTouchEvent>

class InkManager;
class MenuEraser;

// The QML item on which ink is drawn and seen: mouse and touch input become the ink manager's
// pointer calls (item coordinates divided by scale), and the manager's layers are painted.
//
// Finished ink is kept in two pictures, the layers up to the current one and the layers above
// it, so that a repaint costs a copy of the asked area: a new point of the graphic being drawn
// repaints only the area around it, and a finished graphic is painted once into the picture.
// Another change (an erased spot, an undo, a deleted or restacked graphic) paints the
// pictures again only in the area it names. While a gesture edits one graphic (move, turn,
// resize, restyle) the graphic is painted on its own between a picture of what lies below it
// and one of what lies above it, each filled in only where the graphic has been. Only a change
// of the layers, their display or the item's size paints the whole page again.
// (QQuickItem already is the parser-status base.)
class InkPaintedItem : public QQuickPaintedItem, public IInkPainter
{
    Q_OBJECT
    Q_PROPERTY(bool isPressed READ isPressed NOTIFY isPressedChanged)
    Q_PROPERTY(bool isTouched READ isTouched NOTIFY isTouchedChanged)
    Q_PROPERTY(double scale READ inkScale WRITE setInkScale NOTIFY scaleChanged)

public:
    explicit InkPaintedItem(QQuickItem *parent = nullptr);
    ~InkPaintedItem() override;

    bool isPressed() const { return m_isPressed; }
    bool isTouched() const { return m_isTouched; }
    double inkScale() const { return m_scale; }
    // Stores and signals every time.
    void setInkScale(double scale);

    Q_INVOKABLE void init(InkManager *inkManager);
    Q_INVOKABLE void release();

    void paint(QPainter *painter) override;

    // IInkPainter
    void update() override;
    void updateLive(const QRectF &area) override;
    void updateCommitted(const GraphicBasic *graphic) override;
    void updateAreas(const QVector<QRectF> &areas) override;
    void updateEdited(const GraphicBasic *graphic, const QRectF &before) override;
    void prepareEdit(const GraphicBasic *graphic) override;

    // The pen pressure a touch point stands for.
    static double touchPressure(const QTouchEvent::TouchPoint &point);

signals:
    void isPressedChanged();
    void isTouchedChanged();
    void scaleChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void touchEvent(QTouchEvent *event) override;
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    bool drawingMode() const;
    bool blocked() const;
    QPointF toInk(const QPointF &itemPoint) const;
    QPointF clamped(const QPointF &inkPoint) const;
    void setPressed(bool pressed);
    void setTouched(bool touched);
    void dropCache();
    // Notes where the edited graphic went, before the pictures start over.
    void rememberEdit();
    // Fits the pictures to the item; everything is stale after a change of size, pixel ratio
    // or current layer (true: the pictures start over).
    bool prepare(const QSize &size, qreal dpr);
    void paintPage(QPainter *painter, const QRegion &region);
    void paintEdit(QPainter *painter, const QRegion &region);
    // Makes the pictures below and above the edited graphic right in region; false when nothing
    // lies above it.
    bool refreshEdit(const QRegion &region);
    // The graphics of layers from to to, painted into a picture (all but the one being drawn).
    InkPicture::Draw drawRange(InkPlace from, InkPlace to) const;
    void paintOne(QPainter *painter, const GraphicBasic *graphic, bool half, const QRectF &itemClip) const;
    void endEdit();
    // Starts an edit of graphic where it stands; false when no layer holds it.
    bool beginEdit(const GraphicBasic *graphic);
    // The edited graphic still stands where the edit last saw it.
    bool editHolds() const;
    // The edited graphic was restacked within its layer: the pictures follow it, since the
    // others kept their order (false when it left the layer).
    bool followRestack();
    // prepareEdit, making the pictures right also in also (device pixels).
    void prepareEdit(const GraphicBasic *graphic, const QRegion &also);
    // Device pixels an ink area covers, with room for edge smoothing.
    QRect deviceArea(const QRectF &inkArea) const;
    // Item pixels a device area covers.
    QRect itemArea(const QRect &deviceArea) const;
    QRectF itemRect(const QRect &deviceArea) const;
    // Ink units a device area covers, with a pixel of room for edge smoothing.
    QRectF inkRect(const QRect &deviceArea) const;
    void markStale(const QRegion &region);

    bool m_isPressed = false;
    bool m_isTouched = false;
    double m_scale = 1.0;
    QPointer<InkManager> m_inkManager;
    MenuEraser *m_eraser = nullptr;
    int m_selectionRow = -1;
    int m_touchId = -1;
    QPointF m_lastPoint;

    // The page without the graphic being drawn: layers up to the current one, and above it.
    InkPicture m_below;
    InkPicture m_above;
    bool m_cacheValid = false;
    int m_cacheLayer = -1;
    QSize m_deviceSize;
    qreal m_dpr = 1.0;

    // The graphic a gesture is editing, where the pictures of what lies below and above it
    // split the page (where it stands, or where it stood before it went on top of everything),
    // where it stands now, whether it stands on top of everything, and the device region it has
    // covered since the gesture began (where the page pictures are stale). An edit begins when
    // a graphic is selected, so that the pictures are ready before the gesture's first step.
    struct Edit
    {
        const GraphicBasic *graphic = nullptr;
        InkPlace place;
        InkPlace at;
        bool onTop = false;
        QRegion touched;
    };
    Edit m_edit;
    InkPicture m_editBelow;
    InkPicture m_editAbove;

    // Where the last edit took its graphic (ink units), noted when the pictures started over.
    struct Visited
    {
        const GraphicBasic *graphic = nullptr;
        QVector<QRectF> areas;
    };
    Visited m_visited;
};
