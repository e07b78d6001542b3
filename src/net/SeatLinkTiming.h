#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <memory>

// The monotonic millisecond clock a link measures its time-outs by. Tests hand in one they move
// by hand, so that waits of many seconds pass without waiting.
class ILinkClock
{
public:
    virtual ~ILinkClock() = default;
    virtual qint64 nowMs() const = 0;
};

class SteadyLinkClock : public ILinkClock
{
public:
    SteadyLinkClock() { timer.start(); }
    qint64 nowMs() const override { return timer.elapsed(); }

private:
    QElapsedTimer timer;
};

// How the seat link measures and waits. The time-outs themselves are fixed (WireConst); the clock
// decides when they have passed. realDivisor shortens the real waits (the 100 ms slices and the
// agent timer) by that factor, for tests only.
struct SeatLinkTiming
{
    std::shared_ptr<ILinkClock> clock = std::make_shared<SteadyLinkClock>();
    int realDivisor = 1;

    int real(int nominalMs) const { return qMax(1, nominalMs / qMax(1, realDivisor)); }
};
