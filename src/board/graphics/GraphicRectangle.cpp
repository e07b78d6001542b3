#include "board/graphics/GraphicRectangle.h"

#include "board/graphics/GraphicGeometry.h"

#include <cmath>

GraphicRectangle::GraphicRectangle()
    : GraphicRectangle(GraphicTypeRectangle)
{
}

GraphicRectangle::GraphicRectangle(GraphicTypes type)
    : GraphicCommonRectangle(type)
{
}

GraphicBasic *GraphicRectangle::clone() const
{
    auto *copy = new GraphicRectangle;
    copyRotationTo(copy);
    return copy;
}

void GraphicRectangle::copyRotationTo(GraphicRectangle *other) const
{
    copyShapeTo(other);
    other->m_rotation = m_rotation;
}

void GraphicRectangle::restoreRotation(const ShapeState &state)
{
    restoreShape(state);
    m_rotation = state.rotation;
}

void GraphicRectangle::rotate(double angle)
{
    if (!m_editing) {
        m_editing = true;
        m_rotateUndo.append(shapeState());
    }
    const ShapeState &from = m_rotateUndo.last();
    if (std::abs(from.rotation - angle) < 1e-5) {
        m_border = from.border;
        m_fill = from.fill;
    } else {
        const QTransform t = rotationAbout(m_rect.center(), angle - from.rotation);
        m_border = t.map(from.border);
        m_fill = t.map(from.fill);
    }
    m_rotation = angle;
}

bool GraphicRectangle::endRotate(bool dropIfUnchanged)
{
    m_editing = false;
    bool dropped = false;
    if (!m_rotateUndo.isEmpty()) {
        const ShapeState from = m_rotateUndo.last();
        if (std::abs(m_rotation - from.rotation) > 1e-4) {
            // The outline and the cut region follow the paths once, at the end of the gesture.
            const QTransform t = rotationAbout(m_rect.center(), m_rotation - from.rotation);
            m_outline = t.map(from.outline);
            m_cut = from.cut.isEmpty() ? from.cut : t.map(from.cut).simplified();
        } else if (dropIfUnchanged) {
            restoreRotation(m_rotateUndo.takeLast());
            dropped = true;
        }
    }
    if (!dropped) {
        m_border = m_border.simplified();
        m_fill = m_fill.simplified();
    }
    updateBounds();
    return dropped;
}

void GraphicRectangle::redoRotate(double angle)
{
    const ShapeState present = shapeState();
    m_rotateUndo.append(present);
    if (!m_rotateRedo.isEmpty()) {
        restoreRotation(m_rotateRedo.takeLast());
    } else {
        const QTransform t = rotationAbout(m_rect.center(), angle - present.rotation);
        m_outline = t.map(present.outline);
        m_border = t.map(present.border);
        m_fill = t.map(present.fill);
        m_cut = present.cut.isEmpty() ? present.cut : t.map(present.cut).simplified();
    }
    m_rotation = angle;
    updateBounds();
}

void GraphicRectangle::undoRotate()
{
    if (m_rotateUndo.isEmpty())
        return;
    m_rotateRedo.append(shapeState());
    restoreRotation(m_rotateUndo.takeLast());
    updateBounds();
}

void GraphicRectangle::dropEraseRedo()
{
    GraphicCommonRectangle::dropEraseRedo();
    m_rotateRedo.clear();
}

void GraphicRectangle::clearHistory()
{
    GraphicCommonRectangle::clearHistory();
    m_rotateUndo.clear();
    m_rotateRedo.clear();
}

void GraphicRectangle::turnSavedStates(const QTransform &turn)
{
    GraphicCommonRectangle::turnSavedStates(turn);
    for (QList<ShapeState> *stack : {&m_rotateUndo, &m_rotateRedo}) {
        for (ShapeState &s : *stack)
            turnShape(s, turn);
    }
}
