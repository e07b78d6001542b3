#pragma once

#include "board/ink/InkBasic.h"

class IInkManager;

// Aligning a graphic with the drawing area (left, top, right, bottom, centre, nearest side);
// each move is recorded at once.
class InkLocation : public InkBasic
{
public:
    explicit InkLocation(InkItem *ink)
        : InkBasic(ink)
    {
    }
    virtual ~InkLocation() = default;

    bool toLeft(int row, int width, int height, IInkManager *manager);
    bool toTop(int row, int width, int height, IInkManager *manager);
    bool toRight(int row, int width, int height, IInkManager *manager);
    bool toBottom(int row, int width, int height, IInkManager *manager);
    bool toCenter(int row, int width, int height, IInkManager *manager);
    bool toSide(int row, int width, int height, IInkManager *manager);
    void moveTo(int row, GraphicBasic *graphic, double x, double y, IInkManager *manager);

private:
    GraphicBasic *at(int row) const;
    // Moves to (x, y) when either is set (not negative), keeping the other coordinate.
    bool moveIfSet(int row, GraphicBasic *graphic, double x, double y, IInkManager *manager);
};
