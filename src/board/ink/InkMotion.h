#pragma once

#include "board/ink/InkBasic.h"

class IInkManager;

// Moving (or copying by dragging) the selected graphic and resizing a rectangle-family shape
// by a corner. Handle gestures carry a count: 0 opens, 1, 2, ... move, 0 again closes.
class InkMotion : public InkBasic
{
public:
    explicit InkMotion(InkItem *ink)
        : InkBasic(ink)
    {
    }

    bool selectMove(double deX, double deY, int count, IInkManager *manager);
    bool selectDiagResize(bool isLeft, double deX, bool isTop, double deY, int count, IInkManager *manager);

private:
    bool closeMove(IInkManager *manager);
    bool closeCopy(IInkManager *manager);
    bool closeResize(IInkManager *manager);

    int m_copyRow = -1;
    int m_moveRow = -1;
    int m_resizeRow = -1;
};
