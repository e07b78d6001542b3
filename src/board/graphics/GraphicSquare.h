#pragma once

#include "board/graphics/GraphicRectangle.h"

// A square (graphicType 7): drawn and resized with equal sides, kept against the corner that
// does not move.
class GraphicSquare : public GraphicRectangle
{
public:
    GraphicSquare()
        : GraphicRectangle(GraphicTypeSquare)
    {
    }

    GraphicBasic *clone() const override
    {
        auto *copy = new GraphicSquare;
        copyRotationTo(copy);
        return copy;
    }
};
