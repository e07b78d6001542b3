#include "net/base/WorkSignal.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using WorkSignalClock = std::chrono::steady_clock;

// Far above what one hand-off takes even on a starved machine: a wait that lasts it was woken by
// its bound, not by the notify it waited for.
constexpr std::chrono::milliseconds HandOffBound{2000};

} // namespace

// The wake-up every sleeping worker relies on: a notify is never lost, so a thread's bound stays a
// safety net and never becomes its pace.
class tst_WorkSignal : public QObject
{
    Q_OBJECT

private slots:
    // A notify between the waiter's look at the generation and its wait ends the wait at once.
    void notifyBeforeTheWaitIsSeen()
    {
        WorkSignal signal;
        const std::uint64_t seen = signal.generation();
        signal.notify();
        QVERIFY(signal.waitFor(seen, std::chrono::hours(1)));
        QVERIFY(!signal.waitFor(signal.generation(), std::chrono::microseconds(0)));
    }

    // Two threads hand a turn to each other many times; the answering one replies the moment it
    // sees its turn, so its notify often falls between the waiter's last look and its sleep. A
    // wake-up lost there leaves the waiter to its bound: no wait may last that long. The run stops
    // at the first such wait.
    void handOffsAreNeverLost()
    {
        constexpr int HandOffs = 200000;
        WorkSignal toWaiter;
        std::atomic<int> turn{0};
        std::atomic<bool> lost{false};
        std::thread answerer([&] {
            for (int i = 0; i < HandOffs && !lost.load(); ++i) {
                // Spins a little before giving up its core, so that it answers within the
                // waiter's window on an idle machine and still lets the waiter run on a busy one.
                for (int spins = 0; turn.load() != 2 * i + 1 && !lost.load(); ++spins) {
                    if (spins > 2000)
                        std::this_thread::yield();
                }
                turn.store(2 * i + 2);
                toWaiter.notify();
            }
        });
        int slowest = 0;
        int handOffs = 0;
        for (int i = 0; i < HandOffs && !lost.load(); ++i) {
            for (;;) {
                const std::uint64_t seen = toWaiter.generation();
                if (turn.load() == 2 * i)
                    break;
                const auto before = WorkSignalClock::now();
                toWaiter.waitFor(seen, HandOffBound);
                const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(WorkSignalClock::now() - before);
                slowest = std::max(slowest, int(waited.count()));
                if (waited >= HandOffBound) {
                    lost = true;
                    break;
                }
            }
            if (lost.load())
                break;
            ++handOffs;
            turn.store(2 * i + 1);
        }
        answerer.join();
        QVERIFY2(!lost.load(), qPrintable(QStringLiteral("a wake-up was lost after %1 hand-offs").arg(handOffs)));
        QCOMPARE(handOffs, HandOffs);
        qInfo() << "slowest wait" << slowest << "ms";
    }
};

QTEST_APPLESS_MAIN(tst_WorkSignal)
#include "tst_WorkSignal.moc"
