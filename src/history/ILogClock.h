#pragma once

#include <QtGlobal>

// Where the session writer takes the time from: the wall clock for the session start and a
// monotonic clock for the time elapsed since. Tests hand in a clock they move themselves.
class ILogClock
{
public:
    virtual ~ILogClock() = default;
    virtual qint64 wallMSecs() = 0;
    virtual qint64 monotonicMSecs() = 0;
};
