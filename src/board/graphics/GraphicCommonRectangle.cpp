#include "board/graphics/GraphicCommonRectangle.h"

#include "board/BoardLogging.h"
#include "board/graphics/GraphicGeometry.h"

#include <QDebug>

#include <cmath>

namespace {

QPolygonF corners(const QRectF &r)
{
    return QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
}

// One axis of a drawing drag: the side starts at the anchor and is never shorter than the
// smallest side; dragged back past the anchor it ends at the anchor.
void dragAxis(double anchor, double point, double &start, double &length)
{
    if (point >= anchor) {
        start = anchor;
        length = std::max(GraphicCommonRectangle::kMinSide, point - anchor);
        return;
    }
    length = anchor - point;
    if (length < GraphicCommonRectangle::kMinSide) {
        length = GraphicCommonRectangle::kMinSide;
        start = anchor - GraphicCommonRectangle::kMinSide;
    } else {
        start = point;
    }
}

bool near(double a, double b)
{
    return std::abs(a - b) < 1e-4;
}

} // namespace

GraphicCommonRectangle::GraphicCommonRectangle(GraphicTypes type)
    : m_cut(windingPath())
    , m_gestureCut(windingPath())
{
    graphicType = type;
}

bool GraphicCommonRectangle::isElliptic() const
{
    return graphicType == GraphicTypeEllipse || graphicType == GraphicTypeRound;
}

bool GraphicCommonRectangle::keepsSquare() const
{
    return graphicType == GraphicTypeSquare || graphicType == GraphicTypeRound;
}

void GraphicCommonRectangle::copyShapeTo(GraphicCommonRectangle *other) const
{
    copyBasicsTo(other);
    other->setFillColor(fillColor());
    other->m_rect = m_rect;
    other->m_anchor = m_anchor;
    other->m_outline = m_outline;
    other->m_border = m_border;
    other->m_fill = m_fill;
    other->m_cut = m_cut;
}

// --- drawing and geometry ---

void GraphicCommonRectangle::addPoint(const QPointF &point, double)
{
    if (m_rect.isEmpty()) {
        m_anchor = point;
        m_rect = QRectF(point.x(), point.y(), kMinSide, kMinSide);
    } else {
        double left, width, top, height;
        dragAxis(m_anchor.x(), point.x(), left, width);
        dragAxis(m_anchor.y(), point.y(), top, height);
        if (keepsSquare() && width != height) {
            // The side stays against the corner where the drag began: the anchor is on the
            // right when the drag went left of it, at the bottom when it went above it.
            const double side = std::min(width, height);
            if (point.x() < m_anchor.x())
                left += width - side;
            if (point.y() < m_anchor.y())
                top += height - side;
            width = height = side;
        }
        m_rect = QRectF(left, top, width, height);
    }
    rebuildOutline(QTransform());
}

void GraphicCommonRectangle::rebuildOutline(const QTransform &transform)
{
    m_outline = corners(m_rect);
    const double t = width();
    const QRectF inner = m_rect.adjusted(t, t, -t, -t);
    const bool hasInside = m_rect.left() + t < m_rect.right() - t && m_rect.top() + t < m_rect.bottom() - t;

    // Border and inside are odd-even paths: the inner shape added to the outer one leaves the ring.
    m_border = QPainterPath();
    m_fill = QPainterPath();
    if (isElliptic()) {
        m_border.addEllipse(m_rect);
        if (hasInside) {
            m_border.addEllipse(inner);
            m_fill.addEllipse(inner);
        }
    } else {
        m_border.addPolygon(m_outline);
        m_border.closeSubpath();
        if (hasInside) {
            m_border.addPolygon(corners(inner));
            m_border.closeSubpath();
            m_fill.addPolygon(corners(inner));
            m_fill.closeSubpath();
        }
    }

    if (rotation() != 0) {
        const QTransform t = transform.isIdentity() ? rotationAbout(m_rect.center(), rotation()) : transform;
        m_border = t.map(m_border);
        m_fill = t.map(m_fill);
        m_outline = t.map(m_outline);
    }
}

void GraphicCommonRectangle::subtractCut()
{
    if (m_cut.isEmpty())
        return;
    m_border = m_border.subtracted(m_cut);
    m_fill = m_fill.subtracted(m_cut);
}

void GraphicCommonRectangle::finish()
{
    updateBounds();
}

void GraphicCommonRectangle::updateBounds()
{
    const QRectF r = m_outline.boundingRect();
    boundX = r.x();
    boundY = r.y();
    boundWidth = r.width();
    boundHeight = r.height();
}

bool GraphicCommonRectangle::contains(const QPointF &point) const
{
    return m_outline.boundingRect().contains(point) && (m_border.contains(point) || m_fill.contains(point));
}

bool GraphicCommonRectangle::intersects(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath) const
{
    return m_outline.boundingRect().intersects(eraserPolygon.boundingRect())
        && (m_border.intersects(eraserPath) || m_fill.intersects(eraserPath));
}

GraphicCommonRectangle::ShapeState GraphicCommonRectangle::shapeState() const
{
    return {rotation(), m_rect, m_outline, m_border, m_fill, m_cut};
}

void GraphicCommonRectangle::restoreShape(const ShapeState &state)
{
    m_rect = state.rect;
    m_outline = state.outline;
    m_border = state.border;
    m_fill = state.fill;
    m_cut = state.cut;
}

void GraphicCommonRectangle::turnShape(ShapeState &state, const QTransform &turn)
{
    state.rect = turn.mapRect(state.rect);
    state.outline = turn.map(state.outline);
    state.border = mappedPath(state.border, turn);
    state.fill = mappedPath(state.fill, turn);
    state.cut = mappedPath(state.cut, turn);
}

// --- erasing ---

void GraphicCommonRectangle::erase(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath,
                                   const QLineF &segment)
{
    if (!m_editing) {
        m_editing = true;
        m_eraseUndo.append({m_border, m_fill, m_cut});
    }
    m_border = m_border.subtracted(eraserPath);
    m_fill = m_fill.subtracted(eraserPath);
    m_gestureCut.addPolygon(eraserPolygon);
    m_gestureCut.closeSubpath();
    m_pendingSegments.append(segment);
}

void GraphicCommonRectangle::endErase(int eraserWidth)
{
    if (!m_gestureCut.isEmpty()) {
        m_cut = m_cut.united(m_gestureCut);
        m_gestureCut = windingPath();
    }
    m_cut = m_cut.simplified();
    m_border = m_border.simplified();
    m_fill = m_fill.simplified();
    commitPendingErase(eraserWidth);
}

void GraphicCommonRectangle::redoErase(int eraserWidth, const QList<QLineF> &segments)
{
    m_eraseUndo.append({m_border, m_fill, m_cut});
    if (!m_eraseRedo.isEmpty()) {
        const EraseState s = m_eraseRedo.takeLast();
        m_border = s.border;
        m_fill = s.fill;
        m_cut = s.cut;
    }
    appendEraseRecord(eraserWidth, segments);
}

void GraphicCommonRectangle::undoErase()
{
    if (m_eraseUndo.isEmpty())
        return;
    m_eraseRedo.append({m_border, m_fill, m_cut});
    const EraseState s = m_eraseUndo.takeLast();
    m_border = s.border;
    m_fill = s.fill;
    m_cut = s.cut;
    dropLastEraseRecord();
}

void GraphicCommonRectangle::dropEraseRedo()
{
    m_resizeRedo.clear();
    m_eraseRedo.clear();
}

void GraphicCommonRectangle::clearHistory()
{
    m_positionHistory.clear();
    m_penUndo.clear();
    m_resizeUndo.clear();
    m_eraseUndo.clear();
    clearFillHistory();
    GraphicCommonRectangle::dropEraseRedo();
    clearEraseRecords();
}

// --- moves ---

void GraphicCommonRectangle::translate(double dx, double dy)
{
    m_rect.translate(dx, dy);
    m_outline.translate(dx, dy);
    m_border.translate(dx, dy);
    m_fill.translate(dx, dy);
    m_cut.translate(dx, dy);
    boundX += dx;
    boundY += dy;
}

// --- pen ---

void GraphicCommonRectangle::setPen(int width, quint32 colour)
{
    if (!m_editing) {
        m_editing = true;
        m_penUndo.append({this->width(), color(), m_outline, m_border, m_fill});
    }
    setWidth(width);
    setColor(colour);
    rebuildOutline(QTransform());
    subtractCut();
}

bool GraphicCommonRectangle::endPen(bool dropIfUnchanged)
{
    m_editing = false;
    bool dropped = false;
    if (dropIfUnchanged && !m_penUndo.isEmpty() && m_penUndo.last().width == width()
        && m_penUndo.last().colour == color()) {
        // Back to the very paths of before the gesture rather than equal ones rebuilt.
        const PenState s = m_penUndo.takeLast();
        m_outline = s.outline;
        m_border = s.border;
        m_fill = s.fill;
        dropped = true;
    }
    updateBounds();
    return dropped;
}

void GraphicCommonRectangle::redoPen(int width, quint32 colour)
{
    m_penUndo.append({this->width(), color(), m_outline, m_border, m_fill});
    setWidth(width);
    setColor(colour);
    rebuildOutline(QTransform());
    subtractCut();
    updateBounds();
}

void GraphicCommonRectangle::undoPen()
{
    if (m_penUndo.isEmpty())
        return;
    const PenState s = m_penUndo.takeLast();
    setWidth(s.width);
    setColor(s.colour);
    m_outline = s.outline;
    m_border = s.border;
    m_fill = s.fill;
    updateBounds();
}

// --- resize ---

QRectF GraphicCommonRectangle::squared(const QRectF &requested, const QRectF &saved) const
{
    const bool leftStays = near(requested.left(), saved.left());
    const bool topStays = near(requested.top(), saved.top());
    const bool rightStays = near(requested.right(), saved.right());
    const bool bottomStays = near(requested.bottom(), saved.bottom());
    bool keepRight = false;
    bool keepBottom = false;
    if (leftStays && topStays) {
    } else if (rightStays && topStays) {
        keepRight = true;
    } else if (rightStays && bottomStays) {
        keepRight = keepBottom = true;
    } else if (leftStays && bottomStays) {
        keepBottom = true;
    }
    const double side = std::min(requested.width(), requested.height());
    const double left = keepRight ? requested.x() + requested.width() - side : requested.x();
    const double top = keepBottom ? requested.y() + requested.height() - side : requested.y();
    return QRectF(left, top, side, side);
}

void GraphicCommonRectangle::applyResize(const ShapeState &from, const QRectF &requested)
{
    QRectF next = requested;
    QPolygonF target;
    if (keepsSquare()) {
        next = squared(requested, from.rect);
        if (rotation() != 0) {
            target = rotationAbout(requested.center(), rotation()).map(corners(next));
            next.moveCenter(target.boundingRect().center());
        } else {
            target = corners(next);
        }
    } else {
        target = corners(next);
        if (rotation() != 0)
            target = rotationAbout(next.center(), rotation()).map(target);
    }

    m_cut = from.cut;
    if (!from.cut.isEmpty()) {
        // The circle maps from its saved rectangle; the others from their saved (turned) corners.
        const QPolygonF source = graphicType == GraphicTypeRound ? corners(from.rect) : from.outline;
        QTransform quad;
        if (QTransform::quadToQuad(source, target, quad))
            m_cut = quad.map(from.cut).simplified();
    }
    m_rect = next;
    rebuildOutline(QTransform());
    subtractCut();
}

void GraphicCommonRectangle::resize(const QRectF &rect)
{
    if (!m_editing) {
        m_editing = true;
        m_resizeUndo.append(shapeState());
    }
    applyResize(m_resizeUndo.last(), rect);
}

void GraphicCommonRectangle::endResize()
{
    m_editing = false;
    updateBounds();
}

void GraphicCommonRectangle::redoResize(const QRectF &rect)
{
    const ShapeState present = shapeState();
    m_resizeUndo.append(present);
    if (!m_resizeRedo.isEmpty())
        restoreShape(m_resizeRedo.takeLast());
    else
        applyResize(present, rect);
    updateBounds();
}

void GraphicCommonRectangle::undoResize()
{
    if (m_resizeUndo.isEmpty())
        return;
    m_resizeRedo.append(shapeState());
    restoreShape(m_resizeUndo.takeLast());
    updateBounds();
}

// --- quarter turns ---

void GraphicCommonRectangle::turnSavedStates(const QTransform &turn)
{
    turnPositions(turn);
    for (PenState &s : m_penUndo) {
        s.outline = turn.map(s.outline);
        s.border = mappedPath(s.border, turn);
        s.fill = mappedPath(s.fill, turn);
    }
    for (QList<ShapeState> *stack : {&m_resizeUndo, &m_resizeRedo}) {
        for (ShapeState &s : *stack)
            turnShape(s, turn);
    }
    for (QList<EraseState> *stack : {&m_eraseUndo, &m_eraseRedo}) {
        for (EraseState &s : *stack) {
            s.border = mappedPath(s.border, turn);
            s.fill = mappedPath(s.fill, turn);
            s.cut = mappedPath(s.cut, turn);
        }
    }
}

void GraphicCommonRectangle::turnNinety(int multi, int width, int height)
{
    const QTransform t = quarterTurn(multi, width, height);
    turnEraseSegments(t);
    m_rect = t.mapRect(m_rect);
    m_outline = t.map(m_outline);
    m_border = mappedPath(m_border, t);
    m_fill = mappedPath(m_fill, t);
    m_cut = mappedPath(m_cut, t);
    m_gestureCut = mappedPath(m_gestureCut, t);
    m_anchor = t.map(m_anchor);
    turnSavedStates(t);
    updateBounds();
}
