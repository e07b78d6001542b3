#pragma once

#include "board/ink/InkBasic.h"

#include <QString>

class IInkManager;

// Border (pen) width and colour of the selected graphic: applied live, recorded once.
class InkBorder : public InkBasic
{
public:
    explicit InkBorder(InkItem *ink)
        : InkBasic(ink)
    {
    }

    void selectBorderColor(const QString &color, IInkManager *manager);
    void selectBorderWidth(int width, IInkManager *manager);
    bool selectBorderCompleted(IInkManager *manager);

private:
    GraphicBasic *open();

    int m_borderRow = -1;
};
