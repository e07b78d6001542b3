#include "net/base/ThreadStop.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace {
// How long one wait on a single thread lasts before the others are looked at again.
constexpr qint64 LookAgainMs = 50;
} // namespace

int ThreadStop::waitWhileEnding(std::vector<QThread *> threads, unsigned long stallMs)
{
    QDeadlineTimer stall(static_cast<qint64>(stallMs));
    for (;;) {
        const auto ended = std::remove_if(threads.begin(), threads.end(), [](QThread *t) { return t->isFinished(); });
        if (ended != threads.end()) {
            threads.erase(ended, threads.end());
            stall.setRemainingTime(static_cast<qint64>(stallMs));
        }
        if (threads.empty() || stall.hasExpired())
            return static_cast<int>(threads.size());
        threads.back()->wait(QDeadlineTimer(std::min(LookAgainMs, stall.remainingTime())));
    }
}
