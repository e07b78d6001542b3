#pragma once

#include "net/link/LinkClock.h"

#include <QtGlobal>

// How the seat link measures and waits. The time-outs themselves are fixed (WireConst); the clock
// decides when they have passed. realDivisor shortens the real waits (the 100 ms slices and the
// agent timer) by that factor, for tests only.
struct SeatLinkTiming
{
    LinkClock clock = monotonicLinkClock();
    int realDivisor = 1;

    int real(int nominalMs) const { return qMax(1, nominalMs / qMax(1, realDivisor)); }
};
