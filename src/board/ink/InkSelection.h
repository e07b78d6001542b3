#pragma once

#include "board/ink/InkBasic.h"

#include <QPointF>

class IInkManager;

// Picks the selected graphic of a layer, shows the overlays and the colour bar for it, deletes
// it and toggles the copy drag.
class InkSelection : public InkBasic
{
public:
    explicit InkSelection(InkItem *ink)
        : InkBasic(ink)
    {
    }

    // The row of the topmost graphic under point; -1 when there is none or when it is the
    // graphic already selected.
    int hitTest(const QPointF &point, IInkManager *manager);
    void selectRow(int row, IInkManager *manager);
    void showSelection(bool boxFromOverlay, IInkManager *manager);
    bool deleteSelected(IInkManager *manager);
    bool deleteRow(int row, IInkManager *manager);
    bool toggleCopy(IInkManager *manager);
};
