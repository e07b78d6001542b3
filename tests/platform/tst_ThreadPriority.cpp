#include "platform/ThreadPriority.h"

#include "NamedThread.h"

#include <QtTest>

#include <algorithm>
#include <thread>

// Lowering one thread's priority: the thread alone, and the threads it starts afterwards (an
// encoder's workers), never the thread that started it; and lowering the threads of the process
// that bear a name (the windows' drawing), from another thread.
class tst_ThreadPriority : public QObject
{
    Q_OBJECT

    // The lowest priority the system has.
    static constexpr int Lowest = 19;

private slots:
    void lowering_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("lowered");
        QTest::newRow("3 steps") << 3 << true;
        QTest::newRow("19 steps: the lowest") << 19 << true;
        QTest::newRow("0 steps: refused") << 0 << false;
        QTest::newRow("20 steps: refused") << 20 << false;
        QTest::newRow("-1 (a raise): refused") << -1 << false;
    }

    void lowering()
    {
        QFETCH(int, steps);
        QFETCH(bool, lowered);
        const int base = ThreadPriority::currentThreadNice();
        // A test run at the lowest priority would see a lowering that never happens as done.
        if (base >= Lowest)
            QSKIP("the test runs at the lowest priority: no lowering could be seen");
        int after = base;
        int child = base;
        bool done = false;
        std::thread worker([&] {
            done = ThreadPriority::lowerCurrentThread(steps);
            after = ThreadPriority::currentThreadNice();
            std::thread started([&] { child = ThreadPriority::currentThreadNice(); });
            started.join();
        });
        worker.join();
        QCOMPARE(done, lowered);
        const int expected = lowered ? std::min(Lowest, base + steps) : base;
        QCOMPARE(after, expected);
        QCOMPARE(child, expected);
        QCOMPARE(ThreadPriority::currentThreadNice(), base);
    }

    // A thread lowered again stays at the lowest priority the system has.
    void heldToTheLowest()
    {
        int after = 0;
        bool again = false;
        std::thread worker([&] {
            ThreadPriority::lowerCurrentThread(15);
            again = ThreadPriority::lowerCurrentThread(15);
            after = ThreadPriority::currentThreadNice();
        });
        worker.join();
        QVERIFY(again);
        QCOMPARE(after, Lowest);
    }

    void lowerNamed_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("ownSteps");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("named");
        QTest::newRow("the name itself: lowered") << QByteArray("QSGRenderThread") << 0 << 10 << true;
        QTest::newRow("a numbered worker by its prefix") << QByteArray("llvmpipe-3") << 0 << 10 << true;
        QTest::newRow("another name: kept") << QByteArray("MediaPlayer") << 0 << 10 << false;
        QTest::newRow("a name shorter than the prefix: kept") << QByteArray("llvmpipe") << 0 << 10 << false;
        QTest::newRow("lower already: never raised") << QByteArray("llvmpipe-0") << 15 << 10 << true;
        QTest::newRow("lower by fewer steps: lowered to the steps") << QByteArray("llvmpipe-1") << 4 << 10 << true;
        QTest::newRow("0 steps: refused") << QByteArray("llvmpipe-2") << 0 << 0 << false;
        QTest::newRow("20 steps: refused") << QByteArray("llvmpipe-2") << 0 << 20 << false;
    }

    // The named threads go to the steps below the caller, held to the lowest; one lower already
    // stays where it is, and a second call lowers nothing more. The caller keeps its priority,
    // even with a name that matches.
    void lowerNamed()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, ownSteps);
        QFETCH(int, steps);
        QFETCH(bool, named);
        const int base = ThreadPriority::currentThreadNice();
        // The row tells its outcome from a wrong one only with room below the test: a lowering at
        // all, and a thread lowered on its own above the lowest (and above the steps).
        const int needed = ownSteps > 0 ? std::min(ownSteps, steps) + 1 : 1;
        if (base + needed > Lowest)
            QSKIP("the test runs too near the lowest priority to tell this row's lowering from none");
        NamedThread target(name, ownSteps);
        const int own = target.nice();
        QCOMPARE(own, std::min(Lowest, base + ownSteps));
        const int expected = named ? std::max(own, std::min(Lowest, base + steps)) : own;
        int first = -1;
        int second = -1;
        int caller = 0;
        std::thread lowering([&] {
            pthread_setname_np(pthread_self(), "QSGRenderThread");
            first = ThreadPriority::lowerThreadsNamed({"QSGRenderThread", "llvmpipe-"}, steps);
            second = ThreadPriority::lowerThreadsNamed({"QSGRenderThread", "llvmpipe-"}, steps);
            caller = ThreadPriority::currentThreadNice();
        });
        lowering.join();
        QCOMPARE(target.nice(), expected);
        QCOMPARE(first, expected != own ? 1 : 0);
        QCOMPARE(second, 0);
        QCOMPARE(caller, base);
    }
};

QTEST_APPLESS_MAIN(tst_ThreadPriority)
#include "tst_ThreadPriority.moc"
