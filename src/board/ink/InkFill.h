#pragma once

#include "board/ink/InkBasic.h"

#include <QString>

class IInkManager;

// Fill colour of the selected rectangle-family shape: applied live, recorded once.
class InkFill : public InkBasic
{
public:
    explicit InkFill(InkItem *ink)
        : InkBasic(ink)
    {
    }

    void selectFillColor(const QString &color, IInkManager *manager);
    // A pending fill on a graphic outside the rectangle family is dropped without a record.
    bool selectFillCompleted();

private:
    int m_fillRow = -1;
};
