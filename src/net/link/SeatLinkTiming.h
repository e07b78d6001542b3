#pragma once

#include "net/link/LinkClock.h"

#include <QtGlobal>

// How the seat link measures and waits. The time-outs themselves are fixed (WireConst); the clock
// decides when they have passed. realDivisor shortens the real waits (the 100 ms polls before a
// connection and the agent timer) by that factor, for tests only. The link thread sleeps until an
// event or the next time-out on its clock; a clock a test steps moves without waking it, so such a
// test also names recheckMs, how often the link looks at its clock anyway (0: never).
struct SeatLinkTiming
{
    LinkClock clock = monotonicLinkClock();
    int realDivisor = 1;
    int recheckMs = 0;

    int real(int nominalMs) const { return qMax(1, nominalMs / qMax(1, realDivisor)); }
};
