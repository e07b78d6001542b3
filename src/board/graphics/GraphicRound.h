#pragma once

#include "board/graphics/GraphicCommonRectangle.h"

// A circle (graphicType 9): an ellipse with equal sides that is never turned.
class GraphicRound : public GraphicCommonRectangle
{
public:
    GraphicRound()
        : GraphicCommonRectangle(GraphicTypeRound)
    {
    }

    int kind() const override { return KindRectangle; }

    GraphicBasic *clone() const override
    {
        auto *copy = new GraphicRound;
        copyShapeTo(copy);
        return copy;
    }
};
