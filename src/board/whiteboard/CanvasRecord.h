#pragma once

#include "board/whiteboard/LayerMark.h"

#include <QHash>
#include <QList>

class InkItem;

// One whiteboard page in memory. It owns its layers; while the page is bound to the ink manager
// the manager holds them (as their parent) and hands them back when the page is unbound.
struct CanvasRecord
{
    CanvasRecord() = default;
    CanvasRecord(const CanvasRecord &) = delete;
    CanvasRecord &operator=(const CanvasRecord &) = delete;
    ~CanvasRecord();

    qlonglong canvasId = 0;  // 0 while the page was never saved
    qlonglong number = 0;
    int inkCount = 0;
    QList<InkItem *> layers;  // empty until the page is loaded
    QHash<const InkItem *, LayerMark> marks;
    // A save of the page runs on the store's thread; pendingCanvasId is the key it gives a page
    // never stored, and saveAgain asks for one more save when it ends.
    bool saving = false;
    bool saveAgain = false;
    qlonglong pendingCanvasId = 0;
};
