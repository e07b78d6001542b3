#include "classroom/central/activities/ActivityClock.h"

#include "classroom/central/activities/ActivityTimer.h"

ActivityClock::ActivityClock()
{
    m_elapsed.start();
}

ActivityClock::~ActivityClock() = default;

qint64 ActivityClock::elapsedMs() const
{
    return m_elapsed.elapsed();
}

ActivityTimer *ActivityClock::createTimer(int intervalMs, bool singleShot, QObject *parent)
{
    return new ActivityTimer(intervalMs, singleShot, parent);
}

ActivityClock &ActivityClock::system()
{
    static ActivityClock clock;
    return clock;
}
