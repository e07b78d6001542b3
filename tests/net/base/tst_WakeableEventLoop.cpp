#include "net/base/WakeableEventLoop.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

// A worker's loop sleeps until an event, its turn's deadline or a wake, and a wake is never lost.
class tst_WakeableEventLoop : public QObject
{
    Q_OBJECT

private slots:
    void wakes_data();
    void wakes();
    void endsWhenTheTurnSaysSo();
};

namespace {
// Bounds a wait for what must happen; never reached unless the loop misses its wake.
constexpr int LoopMustWakeMs = 10000;

// A worker thread running the loop; the turn counts its runs and asks for the given wait.
struct LoopWorker
{
    WakeableEventLoop loop;
    std::atomic<bool> running{true};
    std::atomic<int> turns{0};
    std::atomic<int> waitMs{-1};
    std::unique_ptr<QThread> thread;
    std::atomic<QObject *> receiver{nullptr}; // lives in the worker's thread while it runs

    void start()
    {
        thread.reset(QThread::create([this] {
            QObject inThread;
            receiver = &inThread;
            loop.run(running, [this](int &wait) {
                turns.fetch_add(1);
                wait = waitMs.load();
                return true;
            });
            receiver = nullptr;
        }));
        thread->start();
    }
    void stop()
    {
        running = false;
        loop.wake();
    }
};
} // namespace

void tst_WakeableEventLoop::wakes_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("a wake from another thread") << "wake";
    QTest::newRow("a call queued to the thread") << "call";
    QTest::newRow("the turn's deadline") << "deadline";
}

// A loop with no deadline runs its turn again only when something wakes it; a stop that comes
// while it sleeps ends it.
void tst_WakeableEventLoop::wakes()
{
    QFETCH(QString, cause);
    LoopWorker w;
    w.start();
    QVERIFY(QTest::qWaitFor([&] { return w.turns.load() >= 1 && w.receiver.load(); }, LoopMustWakeMs));
    const int before = w.turns.load();
    if (cause == "wake") {
        w.loop.wake();
    } else if (cause == "call") {
        QMetaObject::invokeMethod(w.receiver.load(), [] {}, Qt::QueuedConnection);
    } else {
        w.waitMs = 1;
        w.loop.wake();
    }
    QVERIFY(QTest::qWaitFor([&] { return w.turns.load() > before + (cause == "deadline" ? 3 : 0); }, LoopMustWakeMs));
    w.waitMs = -1;
    w.stop();
    QVERIFY(w.thread->wait(LoopMustWakeMs));
}

// A turn that returns false ends the loop; a loop stopped before it began runs no turn.
void tst_WakeableEventLoop::endsWhenTheTurnSaysSo()
{
    WakeableEventLoop loop;
    std::atomic<bool> running{true};
    int turns = 0;
    loop.run(running, [&](int &wait) {
        wait = 0;
        return ++turns < 3;
    });
    QCOMPARE(turns, 3);

    running = false;
    loop.wake();
    loop.run(running, [&](int &) { return ++turns > 0; });
    QCOMPARE(turns, 3);
}

QTEST_GUILESS_MAIN(tst_WakeableEventLoop)
#include "tst_WakeableEventLoop.moc"
