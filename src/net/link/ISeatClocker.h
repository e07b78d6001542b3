#pragma once

#include <QtGlobal>

// The central's host clock and the current session identity. The link threads call both without a
// lock, so an implementation must make them safe to read from any thread.
class ISeatClocker
{
public:
    virtual qint64 identity() = 0;
    virtual qint64 clockMSecs() = 0;

protected:
    ~ISeatClocker() = default;
};
