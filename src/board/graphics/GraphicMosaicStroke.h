#pragma once

#include "board/graphics/GraphicBasic.h"

#include <QMap>
#include <QPair>

#include <memory>

// A mosaic brush: the brush covers square cells of a grid whose cell size is the brush width;
// each cell keeps the part of its square that the brush covered.
class GraphicMosaicStroke : public GraphicBasic
{
public:
    static constexpr int kMaxPoints = 65535;

    struct Cell
    {
        QPainterPath square;
        QPainterPath covered;
    };
    // Keyed by the cell's origin as drawn (x, then y); moves do not change the keys.
    using CellKey = QPair<int, int>;
    using CellMap = QMap<CellKey, Cell>;

    GraphicMosaicStroke();

    int kind() const override { return KindMosaic; }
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
    void rotate(double) override {}
    bool endRotate(bool) override { return false; }
    void redoRotate(double) override {}
    void undoRotate() override {}
    void setPen(int, quint32) override {}
    bool endPen(bool) override { return false; }
    void redoPen(int, quint32) override {}
    void undoPen() override {}
    void updateBounds() override;

    QList<QPointF> points() const { return m_points; }
    int pointCount() const { return m_points.size(); }
    const CellMap &cells() const { return m_cells; }

    bool isFull() const { return m_points.size() >= kMaxPoints; }
    // A new mosaic of the same size that starts at this one's last point.
    std::unique_ptr<GraphicMosaicStroke> continuation() const;

    // Adds the part of piece that falls in each grid cell of the given size to cells.
    static void mosaicCells(const QPainterPath &piece, int size, CellMap &cells);

private:
    void translate(double dx, double dy) override;

    CellMap m_cells;
    QList<QPointF> m_points;
    QPainterPath m_boundsPath;
    QList<CellMap> m_eraseUndo;
    QList<CellMap> m_eraseRedo;
};
