#pragma once

#include "board/graphics/GraphicRectangle.h"

// An ellipse (graphicType 8) inscribed in its rectangle, turned about its centre.
class GraphicEllipse : public GraphicRectangle
{
public:
    GraphicEllipse()
        : GraphicRectangle(GraphicTypeEllipse)
    {
    }

    GraphicBasic *clone() const override
    {
        auto *copy = new GraphicEllipse;
        copyRotationTo(copy);
        return copy;
    }
};
