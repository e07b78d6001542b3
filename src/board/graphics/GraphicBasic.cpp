#include "board/graphics/GraphicBasic.h"

#include "board/BoardLogging.h"

QList<QLineF> GraphicBasic::lastEraseSegments() const
{
    if (m_eraseCounts.isEmpty())
        return {};
    const int count = qBound(0, m_eraseCounts.last(), m_eraseSegments.size());
    return m_eraseSegments.mid(m_eraseSegments.size() - count);
}

int GraphicBasic::lastEraseCount() const
{
    return m_eraseCounts.isEmpty() ? 0 : m_eraseCounts.last();
}

void GraphicBasic::commitPendingErase(int eraserWidth)
{
    m_editing = false;
    if (m_pendingSegments.isEmpty())
        return;
    appendEraseRecord(eraserWidth, m_pendingSegments);
    m_pendingSegments.clear();
}

void GraphicBasic::appendEraseRecord(int eraserWidth, const QList<QLineF> &segments)
{
    m_eraseSegments.append(segments);
    m_eraseWidths.append(eraserWidth);
    m_eraseCounts.append(segments.size());
}

void GraphicBasic::dropLastEraseRecord()
{
    if (m_eraseCounts.isEmpty() || m_eraseCounts.last() <= 0)
        return;
    const int count = qMin(m_eraseCounts.takeLast(), m_eraseSegments.size());
    m_eraseWidths.removeLast();
    m_eraseSegments.erase(m_eraseSegments.end() - count, m_eraseSegments.end());
}

void GraphicBasic::turnEraseSegments(const QTransform &turn)
{
    for (QLineF &s : m_eraseSegments)
        s = turn.map(s);
    for (QLineF &s : m_pendingSegments)
        s = turn.map(s);
}

void GraphicBasic::clearEraseRecords()
{
    m_eraseSegments.clear();
    m_eraseWidths.clear();
    m_eraseCounts.clear();
    m_pendingSegments.clear();
}

void GraphicBasic::copyBasicsTo(GraphicBasic *other) const
{
    other->graphicType = graphicType;
    other->m_color = m_color;
    other->m_width = m_width;
    other->boundX = boundX;
    other->boundY = boundY;
    other->boundWidth = boundWidth;
    other->boundHeight = boundHeight;
}

void GraphicBasic::turnPositions(const QTransform &turn)
{
    for (QRectF &r : m_positionHistory)
        r = turn.mapRect(r);
}

void GraphicBasic::moveBy(double dx, double dy, bool record)
{
    if (record && !m_editing) {
        m_editing = true;
        m_positionHistory.append(bounds());
    }
    translate(dx, dy);
}

void GraphicBasic::endMove()
{
    m_editing = false;
}

void GraphicBasic::redoMove(double x, double y)
{
    qCDebug(lcBoard) << "PosSubmit" << boundX << boundY << "dst" << x << y;
    m_positionHistory.append(bounds());
    translate(x - boundX, y - boundY);
    boundX = x;
    boundY = y;
}

void GraphicBasic::undoMove()
{
    if (m_positionHistory.isEmpty())
        return;
    const QPointF p = m_positionHistory.takeLast().topLeft();
    qCDebug(lcBoard) << "PosCancel" << p;
    translate(p.x() - boundX, p.y() - boundY);
    boundX = p.x();
    boundY = p.y();
}

QPainterPath mappedPath(const QPainterPath &path, const QTransform &t)
{
    if (path.isEmpty())
        return path;
    return t.map(path);
}

QPolygonF mappedPolygon(const QPolygonF &polygon, const QTransform &t)
{
    return t.map(polygon);
}
