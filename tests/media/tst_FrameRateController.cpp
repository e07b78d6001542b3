#include "media/rtp/FrameRateController.h"

#include <QtTest>

// Each row: a starting rate reached through the controller, then frames with their waits and the
// clock (ms) at which each is reported; the rate after every frame.
class tst_FrameRateController : public QObject
{
    Q_OBJECT

private slots:
    void afterReset();
    void update_data();
    void update();
};

void tst_FrameRateController::afterReset()
{
    FrameRateController rate([] { return qint64(0); });
    rate.reset(3, 25, 20);
    QCOMPARE(rate.fps(), 25);
    QCOMPARE(rate.interval(), 40);
    QCOMPARE(rate.longestWait(), 334);
    QVERIFY(!rate.isStarted());
}

void tst_FrameRateController::update_data()
{
    QTest::addColumn<int>("startFps");
    QTest::addColumn<QList<int>>("waits");
    QTest::addColumn<QList<int>>("atMs");
    QTest::addColumn<QList<int>>("fps");

    QTest::newRow("25 ms wait halves 24 to 12") << 24 << QList<int>{25} << QList<int>{100} << QList<int>{12};
    QTest::newRow("25 ms wait rounds 25 up to 13") << 25 << QList<int>{25} << QList<int>{100} << QList<int>{13};
    QTest::newRow("20 ms is the first middling wait") << 24 << QList<int>{20} << QList<int>{100} << QList<int>{12};
    QTest::newRow("39 ms still halves") << 24 << QList<int>{39} << QList<int>{100} << QList<int>{12};
    QTest::newRow("at 3 fps a 25 ms wait keeps 3") << 3 << QList<int>{25} << QList<int>{100} << QList<int>{3};
    QTest::newRow("40 ms drops to 3 fps") << 25 << QList<int>{40} << QList<int>{100} << QList<int>{3};
    QTest::newRow("300 ms drops to 3 fps") << 12 << QList<int>{300} << QList<int>{100} << QList<int>{3};
    QTest::newRow("fast waits within a second change nothing")
        << 12 << QList<int>{5, 5, 5} << QList<int>{100, 600, 1000} << QList<int>{12, 12, 12};
    QTest::newRow("fast wait after a second raises by 3, once")
        << 12 << QList<int>{5, 5} << QList<int>{1001, 1100} << QList<int>{15, 15};
    QTest::newRow("+3 fps a second up to 25")
        << 12 << QList<int>{5, 5, 5, 5, 5, 5}
        << QList<int>{1001, 2002, 3003, 4004, 5005, 6006} << QList<int>{15, 18, 21, 24, 25, 25};
    QTest::newRow("a fast wait at 25 fps keeps 25") << 25 << QList<int>{5} << QList<int>{5000} << QList<int>{25};
    QTest::newRow("a drop restarts the second")
        << 12 << QList<int>{30, 5, 5} << QList<int>{900, 1500, 1901} << QList<int>{6, 6, 9};
}

void tst_FrameRateController::update()
{
    QFETCH(int, startFps);
    QFETCH(QList<int>, waits);
    QFETCH(QList<int>, atMs);
    QFETCH(QList<int>, fps);

    qint64 nowUs = 0;
    FrameRateController rate([&] { return nowUs; });
    rate.reset(3, 25, 20);
    // Reach the starting rate the way a stream does: a slow frame drops to 3 fps, fast frames a
    // second apart climb by 3 to 24, middling waits halve from there.
    if (startFps != 25) {
        rate.update(40);
        for (int i = 1; startFps != 3 && rate.fps() < 24; ++i) {
            nowUs = qint64(i) * 1000001;
            rate.update(0);
        }
        for (int halved = 24; halved > startFps && startFps != 3; halved /= 2)
            rate.update(25);
    }
    QCOMPARE(rate.fps(), startFps);
    const qint64 base = nowUs;

    for (int i = 0; i < waits.size(); ++i) {
        nowUs = base + qint64(atMs[i]) * 1000;
        rate.update(waits[i]);
        QCOMPARE(rate.fps(), fps[i]);
        QCOMPARE(rate.interval(), (1000 + fps[i] - 1) / fps[i]);
    }
}

QTEST_APPLESS_MAIN(tst_FrameRateController)
#include "tst_FrameRateController.moc"
