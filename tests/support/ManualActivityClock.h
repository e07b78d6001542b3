#pragma once

#include "classroom/central/activities/ActivityClock.h"
#include "classroom/central/activities/ActivityTimer.h"

#include <QList>
#include <QPointer>

#include <atomic>

class ManualActivityClock;

// A timer that fires only when its clock is moved past its time.
class ManualActivityTimer : public ActivityTimer
{
public:
    ManualActivityTimer(const qint64 &now, int intervalMs, bool singleShot, QObject *parent)
        : ActivityTimer(intervalMs, singleShot, parent), m_now(now)
    {
    }
    void start() override
    {
        active = true;
        due = m_now + interval();
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }

    bool active = false;
    qint64 due = 0;

private:
    const qint64 &m_now;
};

// The activity controllers' clock moved by hand: advance() steps through the timers that fall
// due, in time order, firing each at its own time (a repeating one again each interval). With a
// host clock attached, that moves along.
class ManualActivityClock : public ActivityClock
{
public:
    explicit ManualActivityClock(std::atomic<qint64> *hostNow = nullptr) : m_hostNow(hostNow) {}

    qint64 elapsedMs() const override { return now; }
    ActivityTimer *createTimer(int intervalMs, bool singleShot, QObject *parent) override
    {
        auto *timer = new ManualActivityTimer(now, intervalMs, singleShot, parent);
        m_timers << timer;
        return timer;
    }

    void advance(qint64 ms)
    {
        const qint64 target = now + ms;
        for (;;) {
            ManualActivityTimer *next = nullptr;
            for (const QPointer<ManualActivityTimer> &t : qAsConst(m_timers)) {
                if (t && t->active && t->due <= target && (!next || t->due < next->due))
                    next = t;
            }
            if (!next)
                break;
            moveTo(next->due);
            if (next->isSingleShot())
                next->active = false;
            else
                next->due += next->interval();
            emit next->timeout();
        }
        moveTo(target);
    }

    // The thread was held up: the time moves on by ms at once, and every timer that fell due
    // meanwhile fires once, late (a repeating one next an interval after now), as the timers of
    // a busy event loop do.
    void advanceLate(qint64 ms)
    {
        moveTo(now + ms);
        QList<ManualActivityTimer *> due;
        for (const QPointer<ManualActivityTimer> &t : qAsConst(m_timers)) {
            if (t && t->active && t->due <= now)
                due << t.data();
        }
        for (ManualActivityTimer *t : due) {
            if (t->isSingleShot())
                t->active = false;
            else
                t->due = now + t->interval();
            emit t->timeout();
        }
    }

    qint64 now = 0;

private:
    void moveTo(qint64 t)
    {
        if (m_hostNow)
            *m_hostNow += t - now;
        now = t;
    }

    std::atomic<qint64> *m_hostNow;
    QList<QPointer<ManualActivityTimer>> m_timers;
};
