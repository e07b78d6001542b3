#include "platform/TerminationSignal.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

#include <unistd.h>

namespace {

std::atomic<int> g_formerCalls{0};

extern "C" void formerHandler(int)
{
    ++g_formerCalls;
}

} // namespace

// SIGTERM (a logout's, a shutdown's) reaches the thread that made the watch as its `requested`
// signal and ends nothing by itself; the watch's end gives the signal back what handled it before.
class tst_TerminationSignal : public QObject
{
    Q_OBJECT

    struct sigaction m_before;

private slots:
    void init()
    {
        // A handler of the test's own stands for the handling before: a miss shows as its count,
        // not as the test's death.
        struct sigaction action = {};
        action.sa_handler = formerHandler;
        sigemptyset(&action.sa_mask);
        QVERIFY(::sigaction(SIGTERM, &action, &m_before) == 0);
        g_formerCalls = 0;
    }
    void cleanup() { ::sigaction(SIGTERM, &m_before, nullptr); }

    void reachesTheWatchingThread_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("fromAnotherThread");
        QTest::newRow("one, sent from this thread") << 1 << false;
        QTest::newRow("three at once: told once") << 3 << false;
        QTest::newRow("one, sent from another thread") << 1 << true;
    }

    void reachesTheWatchingThread()
    {
        QFETCH(int, count);
        QFETCH(bool, fromAnotherThread);
        TerminationSignal watch;
        QVERIFY(watch.watching());
        QThread *toldOn = nullptr;
        connect(&watch, &TerminationSignal::requested, this, [&] { toldOn = QThread::currentThread(); });
        QSignalSpy told(&watch, &TerminationSignal::requested);
        const auto send = [count] {
            for (int i = 0; i < count; ++i)
                ::kill(::getpid(), SIGTERM);
        };
        if (fromAnotherThread)
            std::thread(send).join();
        else
            send();
        QTRY_COMPARE(told.count(), 1);
        QCOMPARE(toldOn, QThread::currentThread());
        QTest::qWait(50);
        QCOMPARE(told.count(), 1);
        QCOMPARE(g_formerCalls.load(), 0);
        // Told again for the next one.
        send();
        QTRY_COMPARE(told.count(), 2);
    }

    // The watch's end hands the signal back to what handled it before; a second watch while one
    // watches takes nothing over, and the first is still told.
    void oneWatchAtATime()
    {
        {
            TerminationSignal first;
            QVERIFY(first.watching());
            QSignalSpy told(&first, &TerminationSignal::requested);
            {
                TerminationSignal second;
                QVERIFY(!second.watching());
            }
            ::kill(::getpid(), SIGTERM);
            QTRY_COMPARE(told.count(), 1);
            QCOMPARE(g_formerCalls.load(), 0);
        }
        ::kill(::getpid(), SIGTERM);
        QTRY_COMPARE(g_formerCalls.load(), 1);
        // Another watch takes it over again.
        TerminationSignal again;
        QVERIFY(again.watching());
        QSignalSpy told(&again, &TerminationSignal::requested);
        ::kill(::getpid(), SIGTERM);
        QTRY_COMPARE(told.count(), 1);
        QCOMPARE(g_formerCalls.load(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_TerminationSignal)
#include "tst_TerminationSignal.moc"
