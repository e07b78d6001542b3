#pragma once

#include "board/ink/InkBasic.h"

class IInkManager;

// Moving the selected graphic in the stacking order of its layer: applied live, recorded once.
class InkLevel : public InkBasic
{
public:
    explicit InkLevel(InkItem *ink)
        : InkBasic(ink)
    {
    }

    void selectLevel(int newIndex, IInkManager *manager);
    bool selectLevelCompleted();

private:
    int m_fromRow = -1;
    int m_toRow = -1;
};
