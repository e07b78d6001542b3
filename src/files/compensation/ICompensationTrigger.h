#pragma once

#include <QtGlobal>

// What the compensation service tells its owner: a served file could not be read.
class ICompensationTrigger
{
public:
    virtual void compensationError(uint identity) = 0;
    virtual ~ICompensationTrigger() = default;
};
