#include "media/receive/RtpReceiveCounter.h"

#include <QtTest>

// Extended sequence numbers across the 16-bit wrap and late packets, the report windows, the
// report schedule on a stepped clock and the quality level that asks for key frames.
class tst_RtpReceiveCounter : public QObject
{
    Q_OBJECT

private slots:
    void extendedNumbers_data();
    void extendedNumbers();
    void startLevel_data();
    void startLevel();
    void reportPeriods();
    void damagedFrameBringsKeyFrameReport_data();
    void damagedFrameBringsKeyFrameReport();
    void waitingForKeyFrameReportsEveryWishPeriod();
    void wishesAtMostOncePerWishPeriod();
    void damagedFirstFrameKeepsTheFirstReport_data();
    void damagedFirstFrameKeepsTheFirstReport();
    void windowsOverTwoReports();
};

namespace {

struct RtpReceiveCounterClock
{
    qint64 ms = 1000;
    RtpStockClock fn() { return [this] { return ms; }; }
};

QList<qint64> extended(const QList<int> &numbers)
{
    QList<qint64> out;
    for (int n : numbers)
        out << qint64(n);
    return out;
}

} // namespace

void tst_RtpReceiveCounter::extendedNumbers_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QList<int>>("extended");
    QTest::addColumn<qint64>("lowest");
    QTest::addColumn<qint64>("highest");
    QTest::addColumn<int>("expected");

    QTest::newRow("wrap 65534 65535 0 1") << QList<int>{65534, 65535, 0, 1} << QList<int>{65534, 65535, 65536, 65537}
                                          << qint64(65534) << qint64(65537) << 4;
    QTest::newRow("late 4 after 1 2 3 5") << QList<int>{1, 2, 3, 5, 4} << QList<int>{1, 2, 3, 5, 4} << qint64(1)
                                          << qint64(5) << 5;
    QTest::newRow("loss 1 2 5") << QList<int>{1, 2, 5} << QList<int>{1, 2, 5} << qint64(1) << qint64(5) << 5;
    QTest::newRow("older than all seen") << QList<int>{100, 101, 98} << QList<int>{100, 101, 98} << qint64(98)
                                         << qint64(101) << 4;
    QTest::newRow("late across the wrap") << QList<int>{65535, 1, 0} << QList<int>{65535, 65537, 65536}
                                          << qint64(65535) << qint64(65537) << 3;
    QTest::newRow("older one from the previous wrap") << QList<int>{2, 65534} << QList<int>{2, -2} << qint64(-2)
                                                      << qint64(2) << 5;
}

void tst_RtpReceiveCounter::extendedNumbers()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QList<int>, extended);
    QFETCH(qint64, lowest);
    QFETCH(qint64, highest);
    QFETCH(int, expected);

    RtpReceiveCounterClock clock;
    RtpReceiveCounter counter(clock.fn());
    counter.reset(1);
    counter.start();
    QList<qint64> got;
    for (int n : numbers)
        got << counter.noteVideo(quint16(n));
    QCOMPARE(got, ::extended(extended));
    QCOMPARE(counter.video().lowestExtended, lowest);
    QCOMPARE(counter.video().highestExtended, highest);
    clock.ms += 301;
    QVERIFY(counter.tryRecord(false));
    QCOMPARE(counter.expectedCount(), expected);
    QCOMPARE(counter.receivedCount(), numbers.size());
}

void tst_RtpReceiveCounter::startLevel_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("level");
    const int table[][2] = {{1, 4},  {2, 4},  {3, 5},  {4, 5},  {5, 6},  {8, 6},  {9, 7},
                            {16, 7}, {17, 8}, {32, 8}, {33, 9}, {64, 9}, {65, 10}, {500, 10}};
    for (const auto &row : table)
        QTest::addRow("%d receivers -> %d", row[0], row[1]) << row[0] << row[1];
}

void tst_RtpReceiveCounter::startLevel()
{
    QFETCH(int, count);
    QFETCH(int, level);
    RtpReceiveCounter counter;
    counter.reset(count);
    QCOMPARE(counter.startLevel(), level);
    QCOMPARE(counter.level(), 1);
    QCOMPARE(counter.period(), 300);
    QVERIFY(!counter.isActive());
}

void tst_RtpReceiveCounter::reportPeriods()
{
    RtpReceiveCounterClock clock;
    RtpReceiveCounter counter(clock.fn());
    counter.reset(3);
    quint16 sequence = 0;
    // Nothing is reported before start, however long it waits.
    clock.ms += 20000;
    QVERIFY(!counter.tryRecord(false));
    counter.start();

    const qint64 start = clock.ms;
    qint64 last = start;
    QList<qint64> reports;
    for (qint64 t = start; t <= start + 40000; ++t) {
        clock.ms = t;
        if (t % 40 == 0) {
            counter.noteFrame(7, 3, 3);
            counter.noteVideo(sequence++);
        }
        if (counter.tryRecord(false)) {
            reports << t - last;
            last = t;
            QVERIFY(!counter.keyFrameWanted);
        }
    }
    // Reports come once the period has passed: 300, 5300, then every 10300 ms.
    QCOMPARE(reports.mid(0, 4), (QList<qint64>{301, 5301, 10301, 10301}));
}

void tst_RtpReceiveCounter::damagedFrameBringsKeyFrameReport_data()
{
    QTest::addColumn<QList<int>>("arrived"); // per frame of one key-frame period, 10 packets each
    QTest::addColumn<bool>("undecodable");   // a picture did not decode
    QTest::addColumn<bool>("wanted");

    QTest::newRow("all arrived") << QList<int>{10, 10, 10} << false << false;
    QTest::newRow("one frame at 60 %") << QList<int>{10, 6, 10} << false << true;
    QTest::newRow("one frame at 90 %: the period's sum stays at 96 %") << QList<int>{10, 9, 10, 10, 10, 10, 10,
                                                                                      10, 10, 10} << false << false;
    QTest::newRow("first frame at 90 %: the period's sum falls below 95 %") << QList<int>{9, 10} << false << true;
    QTest::newRow("frames at 85 % until the level runs out") << QList<int>{9, 9, 9, 9, 9, 8, 8} << false << true;
    QTest::newRow("a frame of which nothing arrived") << QList<int>{10, -1, 10} << false << true;
    QTest::newRow("all arrived, one did not decode") << QList<int>{10, 10, 10} << true << true;
}

void tst_RtpReceiveCounter::damagedFrameBringsKeyFrameReport()
{
    QFETCH(QList<int>, arrived);
    QFETCH(bool, undecodable);
    QFETCH(bool, wanted);

    RtpReceiveCounterClock clock;
    RtpReceiveCounter counter(clock.fn());
    counter.reset(3); // start level 5
    counter.start();
    // Reach the long period first.
    for (int i = 0; i < 3; ++i) {
        clock.ms += 10301;
        QVERIFY(counter.tryRecord(false));
    }
    QCOMPARE(counter.period(), 10300);

    for (int a : arrived) {
        if (a < 0)
            counter.noteFrame(-1, 0, 0); // the frame's group never filled
        else
            counter.noteFrame(4, a, 10);
    }
    if (undecodable)
        counter.noteUndecodable();
    // The wish goes with the report a second after the last one, not before.
    clock.ms += RtpReceiveCounter::WishPeriod;
    QCOMPARE(counter.msUntilReport(), wanted ? 1 : counter.period() + 1 - RtpReceiveCounter::WishPeriod);
    QVERIFY(!counter.tryRecord(false));
    clock.ms += 1;
    QCOMPARE(counter.tryRecord(false), wanted);
    if (wanted) {
        QVERIFY(counter.keyFrameWanted);
        QCOMPARE(counter.level(), counter.startLevel());
        // Asked once: the next report keeps the long period.
        clock.ms += RtpReceiveCounter::WishPeriod + 1;
        QVERIFY(!counter.tryRecord(false));
    }
}

// While the store waits for a key frame (after a restart, or a key frame lost), every report asks
// for one, a second after the last.
void tst_RtpReceiveCounter::waitingForKeyFrameReportsEveryWishPeriod()
{
    RtpReceiveCounterClock clock;
    RtpReceiveCounter counter(clock.fn());
    counter.reset(1);
    counter.start();
    counter.noteFrame(1, 10, 10);
    clock.ms += 301;
    QVERIFY(counter.tryRecord(true));
    QCOMPARE(counter.period(), 5000);
    QVERIFY(counter.keyFrameWanted);
    clock.ms += RtpReceiveCounter::WishPeriod;
    QCOMPARE(counter.msUntilReport(true), 1);
    QVERIFY(!counter.tryRecord(true));
    clock.ms += 1;
    QVERIFY(counter.tryRecord(true));
    QVERIFY(counter.keyFrameWanted);
    // Once the wait is over the long period holds again.
    clock.ms += RtpReceiveCounter::WishPeriod + 1;
    QVERIFY(!counter.tryRecord(false));
}

// Pictures that do not decode, one after the other as a forger may cause them, ask for a key frame
// once a second, not once a picture: the seats do not flood the sender.
void tst_RtpReceiveCounter::wishesAtMostOncePerWishPeriod()
{
    RtpReceiveCounterClock clock;
    RtpReceiveCounter counter(clock.fn());
    counter.reset(1);
    counter.start();
    clock.ms += 301;
    QVERIFY(counter.tryRecord(false));
    const qint64 start = clock.ms;
    qint64 last = start;
    QList<qint64> wishes;
    for (qint64 t = start; t <= start + 5000; ++t) {
        clock.ms = t;
        if (t % 10 == 0) {
            counter.noteFrame(1, 10, 10);
            counter.noteUndecodable();
        }
        if (counter.tryRecord(false)) {
            QVERIFY(counter.keyFrameWanted);
            wishes << t - last;
            last = t;
        }
    }
    QCOMPARE(wishes, (QList<qint64>{1001, 1001, 1001, 1001}));
}

void tst_RtpReceiveCounter::damagedFirstFrameKeepsTheFirstReport_data()
{
    QTest::addColumn<int>("arrived"); // of the first frame's 10 packets; -1: its group never filled
    QTest::addColumn<bool>("wanted");

    QTest::newRow("whole first frame") << 10 << false;
    // A seat that joins a running stream mostly catches its first frame half way; its first
    // report names its relay, so it must not wait for the long period.
    QTest::newRow("joined half way through the first frame") << 6 << true;
    QTest::newRow("nothing of the first frame") << -1 << true;
}

void tst_RtpReceiveCounter::damagedFirstFrameKeepsTheFirstReport()
{
    QFETCH(int, arrived);
    QFETCH(bool, wanted);

    RtpReceiveCounterClock clock;
    RtpReceiveCounter counter(clock.fn());
    counter.reset(3);
    counter.start();
    if (arrived < 0)
        counter.noteFrame(-1, 0, 0);
    else
        counter.noteFrame(4, arrived, 10);
    clock.ms += 300;
    QVERIFY(!counter.tryRecord(false));
    clock.ms += 1;
    QVERIFY(counter.tryRecord(false));
    QCOMPARE(counter.keyFrameWanted, wanted);
}

void tst_RtpReceiveCounter::windowsOverTwoReports()
{
    RtpReceiveCounterClock clock;
    RtpReceiveCounter counter(clock.fn());
    counter.reset(1);
    counter.start();
    for (int n = 1; n <= 10; ++n)
        counter.noteVideo(quint16(n));
    for (int n = 100; n <= 102; ++n)
        counter.noteAudio(quint16(n));
    clock.ms += 301;
    QVERIFY(counter.tryRecord(false));
    QCOMPARE(counter.expectedCount(), 13);
    QCOMPARE(counter.receivedCount(), 13);

    // The next window lost 15 and 18; a report covers the last two windows.
    for (int n = 11; n <= 20; ++n) {
        if (n != 15 && n != 18)
            counter.noteVideo(quint16(n));
    }
    // A late packet of the first window overlaps the two.
    counter.noteVideo(9);
    clock.ms += 5301;
    QVERIFY(counter.tryRecord(false));
    QCOMPARE(counter.video().expected, 20);
    QCOMPARE(counter.video().received, 19);
    QCOMPARE(counter.audio().expected, 3);
    QCOMPARE(counter.audio().received, 3);

    // After a window without packets the report covers the last window that had some.
    clock.ms += 10301;
    QVERIFY(counter.tryRecord(false));
    QCOMPARE(counter.video().expected, 12);
    QCOMPARE(counter.video().received, 9);
}

QTEST_GUILESS_MAIN(tst_RtpReceiveCounter)
#include "tst_RtpReceiveCounter.moc"
