#include "board/whiteboard/InkSavePlan.h"

#include "board/ink/InkItem.h"
#include "board/ink/OperationStore.h"

#include <algorithm>

namespace {

int numberAt(const InkItem::RecordStack &stack, bool back)
{
    if (stack.empty())
        return 0;
    return back ? stack.back()->number() : stack.front()->number();
}

void addRows(QVector<InkRowToWrite> &rows, const InkItem::RecordStack &stack, bool canceled, int above)
{
    for (const auto &record : stack) {
        if (record->number() > above)
            rows.append({record->number(), canceled, OperationStore::toBuffer(*record)});
    }
}

} // namespace

InkLayerPlan InkSavePlan::planLayer(const InkItem &layer, const LayerMark &mark, int index)
{
    const InkItem::RecordStack &undo = layer.undoStack();
    const InkItem::RecordStack &redo = layer.redoStack();
    InkLayerPlan plan;
    plan.layer = &layer;
    plan.oldInkNumber = mark.inkNumber;
    plan.newInkNumber = index + 1;
    plan.replaceAll = mark.inkNumber == 0 || mark.clearCount > 0;
    plan.mark.inkNumber = plan.newInkNumber;
    plan.mark.clearCount = mark.clearCount;
    plan.mark.undoLast = numberAt(undo, true);
    plan.mark.undoFirst = numberAt(undo, false);
    plan.mark.redoFirst = numberAt(redo, false);
    plan.mark.redoLast = numberAt(redo, true);
    plan.cancelFrom = plan.mark.redoLast;
    plan.restoreUpTo = plan.mark.undoLast;

    // The redo records first, in ascending number, then the undo records.
    int above = 0;
    if (!plan.replaceAll) {
        // Records are discarded only from the top of the stacks, and every record pushed since
        // the rows were written numbers above the stored maximum: what is held at or below it is
        // exactly what was kept, and the stored rows above the largest kept number are gone.
        above = std::max(mark.undoLast, mark.redoFirst);
        int keptMax = 0;
        for (const auto &record : undo)
            if (record->number() <= above)
                keptMax = std::max(keptMax, record->number());
        for (const auto &record : redo)
            if (record->number() <= above)
                keptMax = std::max(keptMax, record->number());
        const bool grew = std::max(plan.mark.undoLast, plan.mark.redoFirst) > above;
        if (keptMax < above || grew)
            plan.deleteAbove = keptMax;
    }
    for (auto r = redo.rbegin(); r != redo.rend(); ++r) {
        if ((*r)->number() > above)
            plan.rows.append({(*r)->number(), true, OperationStore::toBuffer(**r)});
    }
    addRows(plan.rows, undo, false, above);
    return plan;
}
