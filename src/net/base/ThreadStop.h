#pragma once

#include <vector>

class QThread;

// Waiting for many threads that were all told to stop at once. They end one after another: with
// hundreds of connections (a flood) the last ends long after the first, though none is stuck. So
// a thread counts as stuck only when none of those still running has ended for `stallMs`.
namespace ThreadStop {

// The stall after which the threads still running are taken as stuck, unless a caller says otherwise.
constexpr unsigned long StallMs = 10000;

// Waits until every thread has finished or none ended for `stallMs`; returns how many still run.
int waitWhileEnding(std::vector<QThread *> threads, unsigned long stallMs = StallMs);

} // namespace ThreadStop
