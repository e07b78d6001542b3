#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <atomic>

// The event loop of a worker thread's run(), run in slices: between two slices the thread looks at
// its running flag, so clearing the flag stops the loop within one slice without a call into the
// worker's thread.
class SlicedEventLoop
{
public:
    // Runs the calling thread's events in slices of sliceMs for as long as running holds.
    static void runWhile(const std::atomic<bool> &running, int sliceMs)
    {
        QEventLoop loop;
        QTimer slice;
        slice.setSingleShot(true);
        QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        while (running.load()) {
            slice.start(sliceMs);
            loop.exec();
        }
    }
};
