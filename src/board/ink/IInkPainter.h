#pragma once

// The drawing surface of an ink manager: asks for a repaint.
class IInkPainter
{
public:
    virtual ~IInkPainter() = default;
    virtual void update() = 0;
};
