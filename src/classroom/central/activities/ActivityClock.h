#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

class ActivityTimer;
class QObject;

// Where the activity controllers take their round clock and timers from: a monotonic clock and
// QTimers in the program; a clock that tests move by hand, with timers that fire as it passes
// their time.
class ActivityClock
{
public:
    ActivityClock();
    virtual ~ActivityClock();

    // Monotonic milliseconds.
    virtual qint64 elapsedMs() const;
    // A stopped timer owned by parent.
    virtual ActivityTimer *createTimer(int intervalMs, bool singleShot, QObject *parent);

    // The program's clock, shared by every controller.
    static ActivityClock &system();

private:
    QElapsedTimer m_elapsed;
};
