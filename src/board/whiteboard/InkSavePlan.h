#pragma once

#include "board/whiteboard/LayerMark.h"

#include <QByteArray>
#include <QVector>

class InkItem;

// One row to insert: the record's head and payload (encrypted only when written).
struct InkRowToWrite
{
    int operationNumber = 0;
    bool canceled = false;
    QByteArray buffer;
};

// What a save does to one layer's rows. Built on the GUI thread from the layer and its mark,
// carried out on the store's thread.
struct InkLayerPlan
{
    const InkItem *layer = nullptr;
    int oldInkNumber = 0;  // 0: the layer has no stored rows
    int newInkNumber = 0;
    // Every stored row of the layer is replaced by its current records: a layer never stored, or
    // one that was emptied since its rows were written (its new records number from 1 again).
    bool replaceAll = false;
    // Rows numbered above this are deleted (discarded records, stray rows); -1 deletes nothing.
    int deleteAbove = -1;
    // Stored rows from this number up lie on the redo stack now; 0: none.
    int cancelFrom = 0;
    // Stored rows up to this number lie on the undo stack now; 0: none.
    int restoreUpTo = 0;
    QVector<InkRowToWrite> rows;
    // The mark once the save committed; clearCount is how many clears this save accounts for.
    LayerMark mark;
};

// One page's save: its row in "Ink" and the plans of its layers, in one transaction.
struct InkSavePlan
{
    qlonglong canvasId = 0;
    bool insertPage = false;  // the page was never stored: its canvas id is new
    qlonglong number = 0;
    int inkCount = 0;
    qlonglong editTime = 0;
    // Layer numbers of the stored layers that still exist, as they were before this save.
    QVector<int> keptInkNumbers;
    QVector<InkLayerPlan> layers;

    // The plan of one layer, from its stacks and what its mark says was stored.
    static InkLayerPlan planLayer(const InkItem &layer, const LayerMark &mark, int index);
};
