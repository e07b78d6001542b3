#pragma once

#include <QtGlobal>

// What the seat's receiver hears from the compensation client: the progress of a file being
// fetched from a peer (the number of pieces held and the bytes held). Called in the thread that
// owns the fetch worker; a file counts as complete only when currentSize equals its size.
class IRequireObserver
{
public:
    virtual void requireProgress(uint identity, uint packetCount, qlonglong currentSize) = 0;

protected:
    virtual ~IRequireObserver() = default;
};
