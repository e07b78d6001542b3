#include "board/graphics/GraphicCommonLine.h"

#include "board/BoardLogging.h"
#include "board/graphics/GraphicGeometry.h"

#include <QDebug>

#include <cmath>

GraphicCommonLine::GraphicCommonLine(GraphicTypes type)
    : m_cut(windingPath())
    , m_gestureCut(windingPath())
{
    graphicType = type;
}

GraphicBasic *GraphicCommonLine::clone() const
{
    auto *copy = new GraphicCommonLine(graphicType);
    copyBasicsTo(copy);
    copy->m_pressPoint = m_pressPoint;
    copy->m_line = m_line;
    copy->m_rect = m_rect;
    copy->m_outline = m_outline;
    copy->m_outlinePath = m_outlinePath;
    copy->m_cut = m_cut;
    return copy;
}

double GraphicCommonLine::screenAngle(const QLineF &line)
{
    const double a = line.angle();
    return a == 0 ? 0 : 360 - a;
}

double GraphicCommonLine::angle() const
{
    return screenAngle(m_line);
}

void GraphicCommonLine::rebuildOutline()
{
    const LineOutline o = graphicType == GraphicTypeArrow
        ? arrowOutline(m_line.x1(), m_line.y1(), m_line.x2(), m_line.y2(), width())
        : lineOutline(m_line.x1(), m_line.y1(), m_line.x2(), m_line.y2(), width());
    m_line = o.line;
    m_rect = o.rect;
    m_outline = o.polygon;
    m_outlinePath = QPainterPath();
    m_outlinePath.addPolygon(m_outline);
    m_outlinePath.closeSubpath();
}

void GraphicCommonLine::subtractCut()
{
    if (!m_cut.isEmpty())
        m_outlinePath = m_outlinePath.subtracted(m_cut);
}

void GraphicCommonLine::addPoint(const QPointF &point, double)
{
    // The line runs from the press point to the newest point. The outline may lengthen the
    // line backwards; building each time from the press point keeps that lengthening from
    // piling up, and a line rebuilt from its stored (already long enough) ends stays the same.
    if (m_outline.isEmpty())
        m_pressPoint = point;
    m_line = QLineF(m_pressPoint, point);
    rebuildOutline();
}

void GraphicCommonLine::finish()
{
    updateBounds();
}

void GraphicCommonLine::updateBounds()
{
    const QRectF r = m_outline.boundingRect();
    boundX = r.x();
    boundY = r.y();
    boundWidth = r.width();
    boundHeight = r.height();
}

bool GraphicCommonLine::contains(const QPointF &point) const
{
    return m_outline.boundingRect().contains(point) && m_outlinePath.contains(point);
}

bool GraphicCommonLine::intersects(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath) const
{
    return m_outline.boundingRect().intersects(eraserPolygon.boundingRect()) && m_outlinePath.intersects(eraserPath);
}

GraphicCommonLine::PenState GraphicCommonLine::penState() const
{
    return {width(), color(), m_line, m_rect, m_outline, m_outlinePath};
}

void GraphicCommonLine::restore(const PenState &state)
{
    setWidth(state.width);
    setColor(state.colour);
    m_line = state.line;
    m_rect = state.rect;
    m_outline = state.outline;
    m_outlinePath = state.path;
}

GraphicCommonLine::ShapeState GraphicCommonLine::shapeState() const
{
    return {m_line, m_rect, m_outline, m_outlinePath, m_cut};
}

void GraphicCommonLine::restore(const ShapeState &state)
{
    m_line = state.line;
    m_rect = state.rect;
    m_outline = state.outline;
    m_outlinePath = state.path;
    m_cut = state.cut;
}

// --- erasing ---

void GraphicCommonLine::erase(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath, const QLineF &segment)
{
    if (!m_editing) {
        m_editing = true;
        m_eraseUndo.append({m_outlinePath, m_cut});
    }
    m_outlinePath = m_outlinePath.subtracted(eraserPath);
    m_gestureCut.addPolygon(eraserPolygon);
    m_gestureCut.closeSubpath();
    m_pendingSegments.append(segment);
}

void GraphicCommonLine::endErase(int eraserWidth)
{
    if (!m_gestureCut.isEmpty()) {
        m_cut = m_cut.united(m_gestureCut);
        m_gestureCut = windingPath();
    }
    m_cut = m_cut.simplified();
    m_outlinePath = m_outlinePath.simplified();
    commitPendingErase(eraserWidth);
}

void GraphicCommonLine::redoErase(int eraserWidth, const QList<QLineF> &segments)
{
    m_eraseUndo.append({m_outlinePath, m_cut});
    if (!m_eraseRedo.isEmpty()) {
        const EraseState s = m_eraseRedo.takeLast();
        m_outlinePath = s.path;
        m_cut = s.cut;
    }
    appendEraseRecord(eraserWidth, segments);
}

void GraphicCommonLine::undoErase()
{
    if (m_eraseUndo.isEmpty())
        return;
    m_eraseRedo.append({m_outlinePath, m_cut});
    const EraseState s = m_eraseUndo.takeLast();
    m_outlinePath = s.path;
    m_cut = s.cut;
    dropLastEraseRecord();
}

void GraphicCommonLine::dropEraseRedo()
{
    m_penRedo.clear();
    m_dotRedo.clear();
    m_rotateRedo.clear();
    m_eraseRedo.clear();
}

void GraphicCommonLine::clearHistory()
{
    m_positionHistory.clear();
    m_penUndo.clear();
    m_dotUndo.clear();
    m_rotateUndo.clear();
    m_eraseUndo.clear();
    dropEraseRedo();
    clearEraseRecords();
}

// --- moves ---

void GraphicCommonLine::translate(double dx, double dy)
{
    m_pressPoint += QPointF(dx, dy);
    m_line.translate(dx, dy);
    m_rect.translate(dx, dy);
    m_outline.translate(dx, dy);
    m_outlinePath.translate(dx, dy);
    m_cut.translate(dx, dy);
    boundX += dx;
    boundY += dy;
}

// --- end points ---

void GraphicCommonLine::stretchTo(const ShapeState &from, const QLineF &line)
{
    m_line = line;
    rebuildOutline();
    m_cut = from.cut;
    if (!from.cut.isEmpty() && from.line.length() > 0) {
        // Carries the old line onto the new one: the cut keeps its place along the line,
        // stretched with it. The map ends at the new start, so a moved start takes the cut along.
        const QPointF s0 = from.line.p1();
        const QPointF s1 = m_line.p1();
        QTransform t;
        t.translate(s1.x(), s1.y());
        t.rotate(270 - m_line.angle());
        t.scale(1, m_line.length() / from.line.length());
        t.rotate(from.line.angle() - 270);
        t.translate(-s0.x(), -s0.y());
        m_cut = t.map(from.cut);
    }
    subtractCut();
}

void GraphicCommonLine::moveDot(double dx, double dy, int which)
{
    if (!m_editing) {
        m_editing = true;
        m_dotUndo.append(shapeState());
    }
    const ShapeState from = m_dotUndo.isEmpty() ? shapeState() : m_dotUndo.last();
    QLineF next = m_line;
    if (which == StartDot)
        next.setP1(next.p1() + QPointF(dx, dy));
    else
        next.setP2(next.p2() + QPointF(dx, dy));
    stretchTo(from, next);
}

void GraphicCommonLine::endDot()
{
    m_editing = false;
    updateBounds();
}

void GraphicCommonLine::redoDot(const QPointF &point, int which)
{
    const ShapeState present = shapeState();
    m_dotUndo.append(present);
    if (!m_dotRedo.isEmpty()) {
        restore(m_dotRedo.takeLast());
    } else {
        QLineF next = m_line;
        if (which == StartDot)
            next.setP1(point);
        else
            next.setP2(point);
        stretchTo(present, next);
    }
    updateBounds();
}

void GraphicCommonLine::undoDot()
{
    if (m_dotUndo.isEmpty())
        return;
    m_dotRedo.append(shapeState());
    restore(m_dotUndo.takeLast());
    updateBounds();
}

// --- rotation ---

void GraphicCommonLine::turnTo(const ShapeState &from, double angle)
{
    const double e = screenAngle(from.line);
    if (e == angle) {
        restore(from);
        return;
    }
    const QTransform t = rotationAbout(from.line.center(), angle - e);
    m_line = t.map(from.line);
    rebuildOutline();
    m_cut = from.cut.isEmpty() ? from.cut : t.map(from.cut);
    subtractCut();
}

void GraphicCommonLine::rotate(double angle)
{
    if (!m_editing) {
        m_editing = true;
        m_rotateUndo.append(shapeState());
    }
    turnTo(m_rotateUndo.last(), angle);
}

bool GraphicCommonLine::endRotate(bool dropIfUnchanged)
{
    m_editing = false;
    bool dropped = false;
    if (dropIfUnchanged && !m_rotateUndo.isEmpty()
        && std::abs(m_rotateUndo.last().line.angle() - m_line.angle()) < 1e-5) {
        restore(m_rotateUndo.takeLast());
        dropped = true;
    }
    updateBounds();
    return dropped;
}

void GraphicCommonLine::redoRotate(double angle)
{
    const ShapeState present = shapeState();
    m_rotateUndo.append(present);
    if (!m_rotateRedo.isEmpty())
        restore(m_rotateRedo.takeLast());
    else
        turnTo(present, angle);
    updateBounds();
}

void GraphicCommonLine::undoRotate()
{
    if (m_rotateUndo.isEmpty())
        return;
    m_rotateRedo.append(shapeState());
    restore(m_rotateUndo.takeLast());
    updateBounds();
}

// --- pen ---

void GraphicCommonLine::setPen(int width, quint32 colour)
{
    if (!m_editing) {
        m_editing = true;
        m_penUndo.append(penState());
    }
    setWidth(width);
    setColor(colour);
    rebuildOutline();
    subtractCut();
}

bool GraphicCommonLine::endPen(bool dropIfUnchanged)
{
    m_editing = false;
    bool dropped = false;
    if (dropIfUnchanged && !m_penUndo.isEmpty() && m_penUndo.last().width == width()
        && m_penUndo.last().colour == color()) {
        // A wider pen on the way may have lengthened a short line; the saved state is what
        // the line looked like before the gesture.
        restore(m_penUndo.takeLast());
        dropped = true;
    }
    updateBounds();
    return dropped;
}

void GraphicCommonLine::redoPen(int width, quint32 colour)
{
    m_penUndo.append(penState());
    if (!m_penRedo.isEmpty()) {
        restore(m_penRedo.takeLast());
        setWidth(width);
        setColor(colour);
    } else {
        setWidth(width);
        setColor(colour);
        rebuildOutline();
        subtractCut();
    }
    updateBounds();
}

void GraphicCommonLine::undoPen()
{
    if (m_penUndo.isEmpty())
        return;
    m_penRedo.append(penState());
    restore(m_penUndo.takeLast());
    updateBounds();
}

// --- quarter turns ---

void GraphicCommonLine::turnNinety(int multi, int width, int height)
{
    const QTransform t = quarterTurn(multi, width, height);
    auto turnShape = [&t](ShapeState &s) {
        s.line = t.map(s.line);
        s.rect = t.mapRect(s.rect);
        s.outline = t.map(s.outline);
        s.path = mappedPath(s.path, t);
        s.cut = mappedPath(s.cut, t);
    };
    turnEraseSegments(t);
    m_pressPoint = t.map(m_pressPoint);
    m_line = t.map(m_line);
    m_rect = t.mapRect(m_rect);
    m_outline = t.map(m_outline);
    m_outlinePath = mappedPath(m_outlinePath, t);
    m_cut = mappedPath(m_cut, t);
    m_gestureCut = mappedPath(m_gestureCut, t);
    turnPositions(t);
    for (QList<PenState> *stack : {&m_penUndo, &m_penRedo}) {
        for (PenState &s : *stack) {
            s.line = t.map(s.line);
            s.rect = t.mapRect(s.rect);
            s.outline = t.map(s.outline);
            s.path = mappedPath(s.path, t);
        }
    }
    for (QList<ShapeState> *stack : {&m_dotUndo, &m_dotRedo, &m_rotateUndo, &m_rotateRedo}) {
        for (ShapeState &s : *stack)
            turnShape(s);
    }
    for (QList<EraseState> *stack : {&m_eraseUndo, &m_eraseRedo}) {
        for (EraseState &s : *stack) {
            s.path = mappedPath(s.path, t);
            s.cut = mappedPath(s.cut, t);
        }
    }
    updateBounds();
}
