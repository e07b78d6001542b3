#pragma once

#include "board/graphics/GraphicBasic.h"

// The base of the rectangle family: adds the fill colour (0 = no fill) and its edits. A fill
// edit changes no geometry.
class GraphicBasicRectangle : public GraphicBasic
{
public:
    quint32 fillColor() const { return m_fillColor; }
    // Set by the layer before the first point.
    void setFillColor(quint32 colour) { m_fillColor = colour; }

    virtual void setFill(quint32 colour);
    virtual bool endFill(bool dropIfUnchanged);
    virtual void redoFill(quint32 colour);
    virtual void undoFill();

protected:
    GraphicBasicRectangle() = default;

    void clearFillHistory() { m_fillHistory.clear(); }

private:
    quint32 m_fillColor = 0;
    QList<quint32> m_fillHistory;
};
