#include "board/graphics/GraphicMosaicStroke.h"

#include "board/BoardLogging.h"
#include "board/graphics/GraphicGeometry.h"

#include <QDebug>

#include <cmath>

GraphicMosaicStroke::GraphicMosaicStroke()
{
    graphicType = GraphicTypeMosaic;
}

GraphicBasic *GraphicMosaicStroke::clone() const
{
    auto *copy = new GraphicMosaicStroke;
    copyBasicsTo(copy);
    copy->m_cells = m_cells;
    copy->m_points = m_points;
    copy->m_boundsPath = m_boundsPath;
    return copy;
}

std::unique_ptr<GraphicMosaicStroke> GraphicMosaicStroke::continuation() const
{
    auto next = std::make_unique<GraphicMosaicStroke>();
    next->setWidth(width());
    if (!m_points.isEmpty())
        next->addPoint(m_points.last(), 1.0);
    return next;
}

void GraphicMosaicStroke::mosaicCells(const QPainterPath &piece, int size, CellMap &cells)
{
    // A brush without size has no grid; dividing by it would run away.
    if (size <= 0)
        return;
    const QRectF r = piece.boundingRect();
    const int firstColumn = int(std::floor(r.x() / size));
    const int lastColumn = int(std::ceil((r.x() + r.width()) / size)) - 1;
    const int firstRow = int(std::floor(r.y() / size));
    const int lastRow = int(std::ceil((r.y() + r.height()) / size)) - 1;
    for (int i = firstColumn; i <= lastColumn; ++i) {
        for (int j = firstRow; j <= lastRow; ++j) {
            const CellKey key(i * size, j * size);
            auto found = cells.find(key);
            if (found == cells.end()) {
                QPainterPath square;
                square.addRect(i * size, j * size, size, size);
                square.closeSubpath();
                if (!square.intersects(piece))
                    continue;
                QPainterPath covered = square.intersected(piece);
                covered.setFillRule(Qt::WindingFill);
                cells.insert(key, Cell {square, covered});
            } else {
                const QPainterPath part = found->square.intersected(piece);
                if (!part.isEmpty())
                    found->covered = found->covered.united(part);
            }
        }
    }
}

void GraphicMosaicStroke::addPoint(const QPointF &point, double)
{
    if (isFull())
        return;
    if (m_points.isEmpty()) {
        m_points.append(point);
        return;
    }
    const QPointF p0 = m_points.last();
    m_points.append(point);
    // Standing still adds a disc that the previous piece's round end already covers.
    if (point == p0 && !m_cells.isEmpty())
        return;
    const QPainterPath piece = capsulePath(QLineF(p0, point), width(), width());
    mosaicCells(piece, width(), m_cells);
    m_boundsPath.addRect(piece.boundingRect());
    updateBounds();
}

void GraphicMosaicStroke::finish()
{
    for (Cell &cell : m_cells)
        cell.covered = cell.covered.simplified();
    updateBounds();
}

void GraphicMosaicStroke::updateBounds()
{
    const QRectF r = m_boundsPath.boundingRect();
    boundX = r.x();
    boundY = r.y();
    boundWidth = r.width();
    boundHeight = r.height();
}

bool GraphicMosaicStroke::contains(const QPointF &point) const
{
    for (const Cell &cell : m_cells) {
        if (cell.square.contains(point) && cell.covered.contains(point))
            return true;
    }
    return false;
}

bool GraphicMosaicStroke::intersects(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath) const
{
    const QRectF area = eraserPolygon.boundingRect();
    for (const Cell &cell : m_cells) {
        if (cell.square.boundingRect().intersects(area) && cell.covered.intersects(eraserPath))
            return true;
    }
    return false;
}

void GraphicMosaicStroke::erase(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath,
                                const QLineF &segment)
{
    if (!m_editing) {
        m_editing = true;
        m_eraseUndo.append(m_cells);
    }
    const QRectF area = eraserPolygon.boundingRect();
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (it->covered.boundingRect().intersects(area) && it->covered.intersects(eraserPath)) {
            it->covered = it->covered.subtracted(eraserPath);
            if (it->covered.isEmpty()) {
                it = m_cells.erase(it);
                continue;
            }
        }
        ++it;
    }
    m_pendingSegments.append(segment);
}

void GraphicMosaicStroke::endErase(int eraserWidth)
{
    commitPendingErase(eraserWidth);
}

void GraphicMosaicStroke::redoErase(int eraserWidth, const QList<QLineF> &segments)
{
    m_eraseUndo.append(m_cells);
    if (!m_eraseRedo.isEmpty())
        m_cells = m_eraseRedo.takeLast();
    appendEraseRecord(eraserWidth, segments);
}

void GraphicMosaicStroke::undoErase()
{
    if (m_eraseUndo.isEmpty())
        return;
    m_eraseRedo.append(m_cells);
    m_cells = m_eraseUndo.takeLast();
    dropLastEraseRecord();
}

void GraphicMosaicStroke::dropEraseRedo()
{
    m_eraseRedo.clear();
}

void GraphicMosaicStroke::clearHistory()
{
    m_positionHistory.clear();
    m_eraseUndo.clear();
    m_eraseRedo.clear();
    m_cells.clear();
    m_points.clear();
}

void GraphicMosaicStroke::translate(double dx, double dy)
{
    m_boundsPath.translate(dx, dy);
    for (Cell &cell : m_cells) {
        cell.square.translate(dx, dy);
        cell.covered.translate(dx, dy);
    }
    boundX += dx;
    boundY += dy;
}

void GraphicMosaicStroke::turnNinety(int multi, int width, int height)
{
    const QTransform t = quarterTurn(multi, width, height);
    auto turnCells = [&t](CellMap &cells) {
        for (Cell &cell : cells) {
            cell.square = t.map(cell.square);
            cell.covered = t.map(cell.covered);
        }
    };
    turnEraseSegments(t);
    turnCells(m_cells);
    for (QPointF &p : m_points)
        p = t.map(p);
    m_boundsPath = t.map(m_boundsPath);
    turnPositions(t);
    for (CellMap &cells : m_eraseUndo)
        turnCells(cells);
    for (CellMap &cells : m_eraseRedo)
        turnCells(cells);
    updateBounds();
}
