#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// The play loop's clock of a stream player (RtpPlayer::setClockSource), stepped by a test. The
// player reads it on its own thread; the test moves it on only once the player has read it where it
// stands since it last handed a picture out and since the view last took one, so that what the
// player does at each step does not depend on how long a busy machine keeps its thread from running
// (at most a turn that was under way sees the next step). The player must look at it while it waits:
// by its own deadlines, or by a short idle bound.
struct SteppedPlayerClock
{
    static constexpr qint64 StartMs = 1000;
    static constexpr qint64 StepMs = 5;
    std::atomic<qint64> us{StartMs * 1000};
    std::atomic<qint64> readUs{-1};           // what the player read last
    std::atomic<qint64> reads{0};             // how often it read
    std::atomic<qint64> readsAtHandOut{0};    // as it last handed a picture out
    std::atomic<qint64> readsAtTake{0};       // as the view last took one

    std::function<qint64()> source()
    {
        return [this] {
            const qint64 value = us.load();
            readUs = value;
            ++reads;
            return value;
        };
    }
    // On the player's thread, as it hands a picture out: the time it read for it (us).
    qint64 handedOut()
    {
        readsAtHandOut = reads.load();
        return readUs.load();
    }
    void took() { readsAtTake = reads.load(); }
    qint64 ms() const { return us.load() / 1000; }
    // Moves the clock on stepMs once the player has looked at it; false when it did not within 30 s.
    bool step(qint64 stepMs)
    {
        QDeadlineTimer deadline(30000);
        while (readUs.load() != us.load() || reads.load() <= std::max(readsAtTake.load(), readsAtHandOut.load())) {
            if (deadline.hasExpired())
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        us += stepMs * 1000;
        return true;
    }
    QString stalled() const
    {
        return QStringLiteral("the player last read the clock at %1 ms, it stands at %2 ms")
            .arg(readUs.load() / 1000)
            .arg(ms());
    }
};
