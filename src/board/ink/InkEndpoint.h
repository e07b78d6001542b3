#pragma once

#include "board/ink/InkBasic.h"

class IInkManager;

// Dragging one end of the selected line or arrow.
class InkEndpoint : public InkBasic
{
public:
    explicit InkEndpoint(InkItem *ink)
        : InkBasic(ink)
    {
    }

    bool selectPoint1(double deX, double deY, int count, IInkManager *manager) { return drag(1, deX, deY, count, manager); }
    bool selectPoint2(double deX, double deY, int count, IInkManager *manager) { return drag(2, deX, deY, count, manager); }

private:
    bool drag(int which, double deX, double deY, int count, IInkManager *manager);

    int m_startRow = -1;
    int m_endRow = -1;
};
