#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// Lets the program run (its events, in slices) until done() holds or ms have passed; false when
// the time ran out. For drivers and benches that wait for what the program does.
inline bool runUntil(const std::function<bool()> &done, int ms, int sliceMs = 20)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(sliceMs);
    }
    return true;
}
