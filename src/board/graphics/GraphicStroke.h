#pragma once

#include "board/graphics/GraphicBasic.h"

#include <memory>

// A free-hand pressure stroke. Its drawn area is kept as filled pieces ("chunks") of at most
// 20 segments each, so that adding a segment, erasing and hit-testing work on bounded paths.
class GraphicStroke : public GraphicBasic
{
public:
    // A stored stroke carries its point count in 16 bits: a stroke that reaches this many points
    // takes no further point and is continued as a new graphic (continuation()).
    static constexpr int kMaxPoints = 65535;
    static constexpr int kSegmentsPerChunk = 20;

    GraphicStroke();

    int kind() const override { return KindStroke; }
    GraphicBasic *clone() const override;
    bool contains(const QPointF &point) const override;
    bool intersects(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath) const override;
    void turnNinety(int multi, int width, int height) override;
    void dropEraseRedo() override;
    void clearHistory() override;
    void addPoint(const QPointF &point, double pressure) override;
    void finish() override;
    // The points of a whole stroke at once (a stored one): the same as adding them one by one
    // and finishing, without building the pieces of each segment first.
    void addPoints(const QList<QPointF> &points, const QList<double> &pressures);
    void erase(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath, const QLineF &segment) override;
    void endErase(int eraserWidth) override;
    void redoErase(int eraserWidth, const QList<QLineF> &segments) override;
    void undoErase() override;
    void rotate(double) override {}
    bool endRotate(bool) override { return false; }
    void redoRotate(double) override {}
    void undoRotate() override {}
    void setPen(int width, quint32 colour) override;
    bool endPen(bool dropIfUnchanged) override;
    void redoPen(int width, quint32 colour) override;
    void undoPen() override;
    void updateBounds() override;

    QList<QPointF> points() const { return m_points; }
    int pointCount() const { return m_points.size(); }
    QList<double> pressures() const { return m_pressures; }
    QList<double> widths() const { return m_widths; }
    const QList<QPainterPath> &chunks() const { return m_chunks; }

    bool isFull() const { return m_points.size() >= kMaxPoints; }
    // A new stroke in the same colour and width that starts at this stroke's last point.
    std::unique_ptr<GraphicStroke> continuation() const;

private:
    void translate(double dx, double dy) override;
    void append(const QPointF &point, double pressure);
    // The finished chunk of count points from first on; pieces are its segments' pieces when
    // already built.
    QPainterPath chunkOutline(int first, int count, const QPainterPath &pieces) const;
    // The pieces of the segments of count points from first on, as a stroke being drawn adds them.
    QPainterPath piecesOf(int first, int count) const;

    QList<QPainterPath> m_chunks;
    QList<QPointF> m_points;
    QList<double> m_pressures;
    QList<double> m_widths;
    int m_chunkSegments = 0;
    // The chunks hold their outlines (finish()), no longer the pieces of their segments.
    bool m_outlined = false;
    QPainterPath m_boundsPath;
    QList<quint32> m_colorHistory;
    QList<QList<QPainterPath>> m_eraseUndo;
    QList<QList<QPainterPath>> m_eraseRedo;
};
