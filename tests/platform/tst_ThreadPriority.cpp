#include "platform/ThreadPriority.h"

#include <QtTest>

#include <algorithm>
#include <thread>

// Lowering one thread's priority: the thread alone, and the threads it starts afterwards (an
// encoder's workers), never the thread that started it.
class tst_ThreadPriority : public QObject
{
    Q_OBJECT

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
        const int expected = lowered ? std::min(19, base + steps) : base;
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
        QCOMPARE(after, 19);
    }
};

QTEST_APPLESS_MAIN(tst_ThreadPriority)
#include "tst_ThreadPriority.moc"
