#pragma once

#include "board/graphics/GraphicBasicRectangle.h"

// A rectangle-family shape: a rectangle (before rotation) with a border ring drawn in the
// colour and an inside drawn in the fill colour. The eraser's cut region is kept so that the
// rebuilt border and inside (a new width, a resize, a turn) are cut again.
class GraphicCommonRectangle : public GraphicBasicRectangle
{
public:
    // No shape is drawn smaller than this in either direction.
    static constexpr double kMinSide = 10;

    bool contains(const QPointF &point) const override;
    bool intersects(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath) const override;
    void turnNinety(int multi, int width, int height) override;
    void dropEraseRedo() override;
    void clearHistory() override;
    void addPoint(const QPointF &point, double pressure) override;
    void finish() override;
    void erase(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath, const QLineF &segment) override;
    void endErase(int eraserWidth) override;
    void redoErase(int eraserWidth, const QList<QLineF> &segments) override;
    void undoErase() override;
    // A shape without rotation (the circle) ignores the rotation operations.
    void rotate(double) override {}
    bool endRotate(bool) override { return false; }
    void redoRotate(double) override {}
    void undoRotate() override {}
    void setPen(int width, quint32 colour) override;
    bool endPen(bool dropIfUnchanged) override;
    void redoPen(int width, quint32 colour) override;
    void undoPen() override;
    void updateBounds() override;

    virtual QRectF rect() const { return m_rect; }
    virtual double rotation() const { return 0; }
    virtual void resize(const QRectF &rect);
    virtual void endResize();
    virtual void redoResize(const QRectF &rect);
    virtual void undoResize();
    virtual void rebuildOutline(const QTransform &transform);

    QPointF anchor() const { return m_anchor; }
    QPainterPath borderPath() const { return m_border; }
    QPainterPath fillPath() const { return m_fill; }
    QPolygonF outline() const { return m_outline; }
    QPainterPath cutRegion() const { return m_cut; }

protected:
    explicit GraphicCommonRectangle(GraphicTypes type);

    // What a rotation saves and restores.
    struct ShapeState
    {
        double rotation;
        QRectF rect;
        QPolygonF outline;
        QPainterPath border;
        QPainterPath fill;
        QPainterPath cut;
    };
    ShapeState shapeState() const;
    // Restores the geometry; the rotation is the subclass's to restore.
    void restoreShape(const ShapeState &state);
    static void turnShape(ShapeState &state, const QTransform &turn);

    virtual void turnSavedStates(const QTransform &turn);
    void copyShapeTo(GraphicCommonRectangle *other) const;

    bool isElliptic() const;
    bool keepsSquare() const;
    void subtractCut();

    QRectF m_rect;
    QPolygonF m_outline;
    QPainterPath m_border;
    QPainterPath m_fill;
    QPainterPath m_cut;

private:
    struct PenState
    {
        int width;
        quint32 colour;
        QPolygonF outline;
        QPainterPath border;
        QPainterPath fill;
    };
    struct EraseState
    {
        QPainterPath border;
        QPainterPath fill;
        QPainterPath cut;
    };

    void translate(double dx, double dy) override;
    void applyResize(const ShapeState &from, const QRectF &requested);
    QRectF squared(const QRectF &requested, const QRectF &saved) const;

    QPointF m_anchor;
    // The eraser shapes of the erase gesture in progress (see GraphicCommonLine).
    QPainterPath m_gestureCut;

    QList<PenState> m_penUndo;
    QList<ShapeState> m_resizeUndo;
    QList<ShapeState> m_resizeRedo;
    QList<EraseState> m_eraseUndo;
    QList<EraseState> m_eraseRedo;
};
