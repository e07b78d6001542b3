#include "board/graphics/GraphicBasicRectangle.h"

void GraphicBasicRectangle::setFill(quint32 colour)
{
    if (!m_editing) {
        m_editing = true;
        m_fillHistory.append(m_fillColor);
    }
    m_fillColor = colour;
}

bool GraphicBasicRectangle::endFill(bool dropIfUnchanged)
{
    m_editing = false;
    if (dropIfUnchanged && !m_fillHistory.isEmpty() && m_fillHistory.last() == m_fillColor) {
        m_fillHistory.removeLast();
        return true;
    }
    return false;
}

void GraphicBasicRectangle::redoFill(quint32 colour)
{
    m_fillHistory.append(m_fillColor);
    m_fillColor = colour;
}

void GraphicBasicRectangle::undoFill()
{
    if (!m_fillHistory.isEmpty())
        m_fillColor = m_fillHistory.takeLast();
}
