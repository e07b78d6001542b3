#pragma once

#include "board/ink/IInkPainter.h"

// Test double of the drawing surface: counts the repaints asked of it.
class CountingInkPainter : public IInkPainter
{
public:
    void update() override { ++updates; }
    int updates = 0;
};
