#pragma once

#include "board/graphics/GraphicBasicLine.h"

// A straight line (graphicType 2) or an arrow (3). Its drawn area is the outline built from
// the two end points and the width, less the region the eraser cut out of it; the cut region
// is kept so that a rebuilt outline (a moved end, a turn, a new width) is cut again.
class GraphicCommonLine : public GraphicBasicLine
{
public:
    // Which end moveDot and redoDot move: 1 the start, anything else the end.
    enum Ends { StartDot = 1, EndDot = 2 };

    explicit GraphicCommonLine(GraphicTypes type);

    int kind() const override { return KindLine; }
    GraphicBasic *clone() const override;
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
    void rotate(double angle) override;
    bool endRotate(bool dropIfUnchanged) override;
    void redoRotate(double angle) override;
    void undoRotate() override;
    void setPen(int width, quint32 colour) override;
    bool endPen(bool dropIfUnchanged) override;
    void redoPen(int width, quint32 colour) override;
    void undoPen() override;
    void updateBounds() override;

    virtual void moveDot(double dx, double dy, int which);
    virtual void endDot();
    virtual void redoDot(const QPointF &point, int which);
    virtual void undoDot();
    virtual QRectF rect() const { return m_rect; }
    virtual QLineF line() const { return m_line; }
    virtual QPolygonF outline() const { return m_outline; }
    // Degrees clockwise on screen, 0 for a line that points right.
    virtual double angle() const;
    virtual void rebuildOutline();

    QPainterPath outlinePath() const { return m_outlinePath; }
    QPainterPath cutRegion() const { return m_cut; }

private:
    struct PenState
    {
        int width;
        quint32 colour;
        QLineF line;
        QRectF rect;
        QPolygonF outline;
        QPainterPath path;
    };
    struct ShapeState
    {
        QLineF line;
        QRectF rect;
        QPolygonF outline;
        QPainterPath path;
        QPainterPath cut;
    };
    struct EraseState
    {
        QPainterPath path;
        QPainterPath cut;
    };

    PenState penState() const;
    void restore(const PenState &state);
    ShapeState shapeState() const;
    void restore(const ShapeState &state);
    void translate(double dx, double dy) override;
    void subtractCut();
    void turnTo(const ShapeState &from, double angle);
    void stretchTo(const ShapeState &from, const QLineF &line);
    static double screenAngle(const QLineF &line);

    QPointF m_pressPoint;
    QLineF m_line;
    QRectF m_rect;
    QPolygonF m_outline;
    QPainterPath m_outlinePath;
    QPainterPath m_cut;
    // The eraser shapes of the erase gesture in progress, joined into the cut region when it
    // ends (all capsules turn the same way, so the winding rule unites them).
    QPainterPath m_gestureCut;

    QList<PenState> m_penUndo;
    QList<PenState> m_penRedo;
    QList<ShapeState> m_dotUndo;
    QList<ShapeState> m_dotRedo;
    QList<ShapeState> m_rotateUndo;
    QList<ShapeState> m_rotateRedo;
    QList<EraseState> m_eraseUndo;
    QList<EraseState> m_eraseRedo;
};
