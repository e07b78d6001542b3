#pragma once

#include "board/graphics/GraphicBasic.h"

// The base of the straight graphics (lines and arrows).
class GraphicBasicLine : public GraphicBasic
{
protected:
    GraphicBasicLine() = default;
};
