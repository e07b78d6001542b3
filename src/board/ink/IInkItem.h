#pragma once

#include <memory>

class OperationBasic;

// What the editing helpers of a layer reach it through.
class IInkItem
{
public:
    virtual ~IInkItem() = default;

    // Numbers the record, puts it on the undo stack (the layer owns it from then on) and drops
    // the redo stack.
    virtual void pushOperation(std::unique_ptr<OperationBasic> record) = 0;
    virtual int selectedIndex() const = 0;
    virtual void setSelectedIndex(int index) = 0;
};
