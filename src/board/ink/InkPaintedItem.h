#pragma once

#include "board/ink/IInkPainter.h"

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
// Any other change rebuilds the pictures.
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
    void buildCache(qreal dpr);
    // The item area (item pixels) an ink area covers, with a pixel of room.
    QRect itemArea(const QRectF &inkArea) const;

    bool m_isPressed = false;
    bool m_isTouched = false;
    double m_scale = 1.0;
    QPointer<InkManager> m_inkManager;
    MenuEraser *m_eraser = nullptr;
    int m_selectionRow = -1;
    int m_touchId = -1;
    QPointF m_lastPoint;

    QImage m_below;
    QImage m_above;
    bool m_aboveEmpty = true;
    bool m_cacheValid = false;
    int m_cacheLayer = -1;
};
