#include "net/base/ThreadStop.h"

#include "HoldGate.h"

#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

// Threads told to stop together end in line; waiting for them counts only a stall as stuck.
class tst_ThreadStop : public QObject
{
    Q_OBJECT

private slots:
    void waitWhileEnding_data();
    void waitWhileEnding();
};

void tst_ThreadStop::waitWhileEnding_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("lastHeld");
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<int>("stillRunning");

    QTest::newRow("all end at once") << 20 << 0 << false << 2000 << 0;
    // Eight threads 250 ms apart: the last ends two seconds after the call, twice the stall.
    QTest::newRow("in line for longer than a stall") << 8 << 250 << false << 1000 << 0;
    QTest::newRow("one stuck after the others ended") << 4 << 0 << true << 300 << 1;
    QTest::newRow("nothing to wait for") << 0 << 0 << false << 300 << 0;
}

void tst_ThreadStop::waitWhileEnding()
{
    QFETCH(int, count);
    QFETCH(int, gapMs);
    QFETCH(bool, lastHeld);
    QFETCH(int, stallMs);
    QFETCH(int, stillRunning);

    HoldGate gate;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < count; ++i) {
        QThread *before = threads.empty() ? nullptr : threads.back().get();
        const bool held = lastHeld && i == count - 1;
        threads.emplace_back(QThread::create([before, gapMs, held, &gate] {
            if (held) {
                gate.hold();
                return;
            }
            if (before)
                before->wait();
            QThread::msleep(static_cast<unsigned long>(gapMs));
        }));
        threads.back()->start();
    }
    std::vector<QThread *> ending;
    for (auto &t : threads)
        ending.push_back(t.get());

    QCOMPARE(ThreadStop::waitWhileEnding(ending, static_cast<unsigned long>(stallMs)), stillRunning);
    if (stillRunning > 0) {
        QVERIFY(gate.waitEntered());
        QVERIFY(!threads.back()->isFinished());
    }
    gate.release();
    for (auto &t : threads)
        QVERIFY(t->wait(30000));
}

QTEST_GUILESS_MAIN(tst_ThreadStop)
#include "tst_ThreadStop.moc"
