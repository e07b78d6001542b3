#pragma once

#include "board/ink/OperationBasicAdd.h"

#include <memory>

class GraphicBasic;
class InkItem;

// The base of a layer's editing helpers: each holds the layer it edits and pushes its records
// through it.
class InkBasic
{
protected:
    explicit InkBasic(InkItem *ink)
        : m_ink(ink)
    {
    }

    // An Add record (append, extra = the graphic's type) that makes the graphic again.
    std::unique_ptr<OperationBasicAdd> addRecordFor(const GraphicBasic *graphic) const;
    // The last row was appended: tells the model.
    void announceLastRow() const;
    void rowChanged(int row) const;

    InkItem *m_ink;
};
