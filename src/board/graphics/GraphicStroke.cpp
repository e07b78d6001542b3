#include "board/graphics/GraphicStroke.h"

#include "board/BoardLogging.h"
#include "board/graphics/GraphicGeometry.h"

#include <QDebug>

GraphicStroke::GraphicStroke()
{
    graphicType = GraphicTypePen;
}

GraphicBasic *GraphicStroke::clone() const
{
    auto *copy = new GraphicStroke;
    copyBasicsTo(copy);
    copy->m_chunks = m_chunks;
    copy->m_points = m_points;
    copy->m_pressures = m_pressures;
    copy->m_widths = m_widths;
    copy->m_chunkSegments = m_chunkSegments;
    copy->m_outlined = m_outlined;
    copy->m_boundsPath = m_boundsPath;
    return copy;
}

std::unique_ptr<GraphicStroke> GraphicStroke::continuation() const
{
    auto next = std::make_unique<GraphicStroke>();
    next->setColor(color());
    next->setWidth(width());
    if (!m_points.isEmpty())
        next->addPoint(m_points.last(), m_pressures.last());
    return next;
}

void GraphicStroke::addPoint(const QPointF &point, double pressure)
{
    append(point, pressure);
}

void GraphicStroke::addPoints(const QList<QPointF> &points, const QList<double> &pressures)
{
    if (!m_points.isEmpty()) {
        for (int i = 0; i < points.size(); ++i)
            addPoint(points.at(i), pressures.value(i, 1.0));
        return;
    }
    const int count = std::min(int(points.size()), kMaxPoints);
    if (count == 0)
        return;
    // The lists are shared with the caller's where they can be: a point of a QList<QPointF> is a
    // memory block of its own, and a page load adds hundreds of thousands of them.
    m_points = count == points.size() ? points : points.mid(0, count);
    if (pressures.size() >= count) {
        m_pressures = count == pressures.size() ? pressures : pressures.mid(0, count);
    } else {
        m_pressures.reserve(count);
        for (int i = 0; i < count; ++i)
            m_pressures.append(pressures.value(i, 1.0));
    }
    m_widths.reserve(count);
    for (int i = 0; i < count; ++i)
        m_widths.append(width() * m_pressures.at(i));
    // The whole stroke is known: each chunk takes its outline at once, without the pieces a
    // stroke being drawn grows by.
    for (int first = 0; first + 1 < count; first += kSegmentsPerChunk)
        m_chunks.append(chunkOutline(first, std::min(kSegmentsPerChunk + 1, count - first), QPainterPath()));
    m_chunkSegments = (count - 1) % kSegmentsPerChunk;
    m_outlined = true;
}

QPainterPath GraphicStroke::chunkOutline(int first, int count, const QPainterPath &pieces) const
{
    // A chunk's pieces overlap, which costs several times more to paint than its outline. The
    // outline is built straight from the chunk's points; only a chunk that has none
    // (strokeOutline) takes the general union of its pieces, which costs far more.
    const QPolygonF outline = strokeOutline(m_points, m_widths, first, count);
    if (outline.isEmpty())
        return (pieces.isEmpty() ? piecesOf(first, count) : pieces).simplified();
    QPainterPath chunk;
    chunk.reserve(outline.size() + 1); // a new path holds one placeholder element
    chunk.setFillRule(Qt::WindingFill);
    chunk.addPolygon(outline);
    return chunk;
}

QPainterPath GraphicStroke::piecesOf(int first, int count) const
{
    QPainterPath chunk;
    chunk.setFillRule(Qt::WindingFill);
    for (int s = first; s + 1 < first + count; ++s) {
        const bool covered = s > first && m_widths.at(s - 1) >= m_widths.at(s);
        const QLineF segment(m_points.at(s), m_points.at(s + 1));
        chunk.addPolygon(covered ? capsuleFrontPolygon(segment, m_widths.at(s), m_widths.at(s + 1))
                                 : capsulePolygon(segment, m_widths.at(s), m_widths.at(s + 1)));
        chunk.closeSubpath();
    }
    return chunk;
}

void GraphicStroke::append(const QPointF &point, double pressure)
{
    if (isFull())
        return;
    // A point added after finish() leaves the chunks to be outlined again.
    m_outlined = false;
    const double w = width() * pressure;
    if (m_points.isEmpty()) {
        m_points.append(point);
        m_pressures.append(pressure);
        m_widths.append(w);
        return;
    }
    const QPointF p0 = m_points.last();
    const double w0 = m_widths.last();
    m_points.append(point);
    m_pressures.append(pressure);
    m_widths.append(w);

    // The segment before, in the same chunk, already covers the half circle around p0 when its
    // width does not grow towards p0: the piece then leaves it out, a third fewer points to
    // keep, union and paint.
    const int count = m_widths.size();
    const bool covered = m_chunkSegments > 0 && m_widths.at(count - 3) >= w0;
    const QLineF segment(p0, point);
    const QPolygonF piece = covered ? capsuleFrontPolygon(segment, w0, w) : capsulePolygon(segment, w0, w);
    if (piece.isEmpty())
        return;
    if (m_chunkSegments == 0) {
        QPainterPath chunk;
        chunk.setFillRule(Qt::WindingFill);
        m_chunks.append(chunk);
    }
    QPainterPath &chunk = m_chunks.last();
    // Adding a polygon grows the path to the exact size it needs, copying the whole chunk again
    // for every segment; growing it by halves keeps that linear. (The piece ends where it
    // starts, so closing it adds nothing.)
    const int needed = chunk.elementCount() + piece.size();
    if (chunk.capacity() < needed)
        chunk.reserve(std::max(needed, chunk.capacity() + chunk.capacity() / 2));
    chunk.addPolygon(piece);
    chunk.closeSubpath();
    if (++m_chunkSegments == kSegmentsPerChunk)
        m_chunkSegments = 0;
}

void GraphicStroke::finish()
{
    if (!m_outlined) {
        m_outlined = true;
        const int expected = m_points.size() < 2 ? 0 : (m_points.size() - 2) / kSegmentsPerChunk + 1;
        for (int k = 0; k < m_chunks.size(); ++k) {
            QPainterPath &chunk = m_chunks[k];
            // Chunks that do not match the points one to one keep their own pieces.
            if (m_chunks.size() != expected) {
                chunk = chunk.simplified();
                continue;
            }
            const int first = k * kSegmentsPerChunk;
            chunk = chunkOutline(first, std::min(kSegmentsPerChunk + 1, int(m_points.size()) - first), chunk);
        }
    }
    // Rebuilt from the chunks, so that a second finish gives the same bounds.
    m_boundsPath = QPainterPath();
    for (const QPainterPath &chunk : qAsConst(m_chunks))
        m_boundsPath.addRect(chunk.boundingRect());
    updateBounds();
}

void GraphicStroke::updateBounds()
{
    const QRectF r = m_boundsPath.boundingRect();
    boundX = r.x();
    boundY = r.y();
    boundWidth = r.width();
    boundHeight = r.height();
}

bool GraphicStroke::contains(const QPointF &point) const
{
    for (const QPainterPath &chunk : m_chunks) {
        if (chunk.boundingRect().contains(point) && chunk.contains(point))
            return true;
    }
    return false;
}

bool GraphicStroke::intersects(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath) const
{
    const QRectF area = eraserPolygon.boundingRect();
    for (const QPainterPath &chunk : m_chunks) {
        if (chunk.boundingRect().intersects(area) && chunk.intersects(eraserPath))
            return true;
    }
    return false;
}

void GraphicStroke::erase(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath, const QLineF &segment)
{
    if (!m_editing) {
        m_editing = true;
        m_eraseUndo.append(m_chunks);
    }
    const QRectF area = eraserPolygon.boundingRect();
    for (int i = 0; i < m_chunks.size();) {
        QPainterPath &chunk = m_chunks[i];
        if (chunk.boundingRect().intersects(area) && chunk.intersects(eraserPath)) {
            chunk = chunk.subtracted(eraserPath);
            if (chunk.isEmpty()) {
                m_chunks.removeAt(i);
                continue;
            }
        }
        ++i;
    }
    m_pendingSegments.append(segment);
}

void GraphicStroke::endErase(int eraserWidth)
{
    commitPendingErase(eraserWidth);
}

void GraphicStroke::redoErase(int eraserWidth, const QList<QLineF> &segments)
{
    m_eraseUndo.append(m_chunks);
    if (!m_eraseRedo.isEmpty())
        m_chunks = m_eraseRedo.takeLast();
    appendEraseRecord(eraserWidth, segments);
}

void GraphicStroke::undoErase()
{
    if (m_eraseUndo.isEmpty())
        return;
    m_eraseRedo.append(m_chunks);
    m_chunks = m_eraseUndo.takeLast();
    dropLastEraseRecord();
}

void GraphicStroke::dropEraseRedo()
{
    m_eraseRedo.clear();
}

void GraphicStroke::clearHistory()
{
    m_colorHistory.clear();
    m_positionHistory.clear();
    m_eraseUndo.clear();
    m_eraseRedo.clear();
    m_chunks.clear();
    m_points.clear();
    m_pressures.clear();
    m_widths.clear();
    m_chunkSegments = 0;
    m_outlined = false;
}

void GraphicStroke::translate(double dx, double dy)
{
    m_boundsPath.translate(dx, dy);
    for (QPainterPath &chunk : m_chunks)
        chunk.translate(dx, dy);
    boundX += dx;
    boundY += dy;
}

void GraphicStroke::setPen(int, quint32 colour)
{
    if (!m_editing) {
        m_editing = true;
        m_colorHistory.append(color());
    }
    setColor(colour);
}

bool GraphicStroke::endPen(bool dropIfUnchanged)
{
    m_editing = false;
    if (dropIfUnchanged && !m_colorHistory.isEmpty() && m_colorHistory.last() == color()) {
        m_colorHistory.removeLast();
        return true;
    }
    return false;
}

void GraphicStroke::redoPen(int, quint32 colour)
{
    m_colorHistory.append(color());
    setColor(colour);
}

void GraphicStroke::undoPen()
{
    if (!m_colorHistory.isEmpty())
        setColor(m_colorHistory.takeLast());
}

void GraphicStroke::turnNinety(int multi, int width, int height)
{
    const QTransform t = quarterTurn(multi, width, height);
    turnEraseSegments(t);
    for (QPainterPath &chunk : m_chunks)
        chunk = t.map(chunk);
    for (QPointF &p : m_points)
        p = t.map(p);
    m_boundsPath = t.map(m_boundsPath);
    turnPositions(t);
    for (QList<QPainterPath> &chunks : m_eraseUndo) {
        for (QPainterPath &chunk : chunks)
            chunk = t.map(chunk);
    }
    for (QList<QPainterPath> &chunks : m_eraseRedo) {
        for (QPainterPath &chunk : chunks)
            chunk = t.map(chunk);
    }
    updateBounds();
}
