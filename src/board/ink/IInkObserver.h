#pragma once

// Told by the ink manager whenever the record stacks of one of its layers changed.
class IInkObserver
{
public:
    virtual ~IInkObserver() = default;
    virtual void inkEdited(int inkIndex) = 0;
};
