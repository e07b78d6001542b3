#include "net/link/LinkClock.h"

#include <QElapsedTimer>

LinkClock monotonicLinkClock()
{
    return [] {
        static const QElapsedTimer started = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return started.elapsed();
    };
}
