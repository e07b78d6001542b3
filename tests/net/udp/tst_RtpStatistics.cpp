#include "net/base/DispatchCounter.h"
#include "net/udp/RtpStatistics.h"
#include "net/wire/StreamCommands.h"

#include "LogCapture.h"

#include <QtTest>

// The central's percent of one seat's reception, and the ten-unit budget the relay planners share.
class tst_RtpStatistics : public QObject
{
    Q_OBJECT

private slots:
    void percent_data();
    void percent();
    void budget_data();
    void budget();
};

void tst_RtpStatistics::percent_data()
{
    QTest::addColumn<quint32>("expected");
    QTest::addColumn<quint32>("received");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("warned");

    QTest::newRow("nothing expected -> 0") << 0u << 0u << 0 << false;
    QTest::newRow("nothing expected, some received -> 0") << 0u << 5u << 0 << true;
    QTest::newRow("199 of 200 -> 100 (99.5 rounds up)") << 200u << 199u << 100 << false;
    QTest::newRow("197 of 200 -> 99 (98.5 rounds up)") << 200u << 197u << 99 << false;
    QTest::newRow("2 of 3 -> 67") << 3u << 2u << 67 << false;
    QTest::newRow("1 of 3 -> 33") << 3u << 1u << 33 << false;
    QTest::newRow("more received than expected -> 100") << 100u << 120u << 100 << true;
    QTest::newRow("largest counts") << 0xFFFFFFFFu << 0xFFFFFFFEu << 100 << false;
}

void tst_RtpStatistics::percent()
{
    QFETCH(quint32, expected);
    QFETCH(quint32, received);
    QFETCH(int, percent);
    QFETCH(bool, warned);

    LogCapture log;
    RtpStatistics statistics;
    statistics.assignedPercent = 40;
    statistics.relayValue = 9;
    RtpReportCommand report;
    report.expected = expected;
    report.received = received;
    statistics.update(report);
    QCOMPARE(statistics.percent, percent);
    QCOMPARE(statistics.expected, qint64(expected));
    QCOMPARE(statistics.received, qint64(received));
    QCOMPARE(log.count(QStringLiteral("rtp percent error:")), warned ? 1 : 0);
    // What the planner noted stays.
    QCOMPARE(statistics.assignedPercent, 40);
    QCOMPARE(statistics.relayValue, 9u);
    statistics.reset();
    QCOMPARE(statistics.percent + statistics.assignedPercent + int(statistics.relayValue), 0);
}

void tst_RtpStatistics::budget_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<int>("after");

    QTest::newRow("3 at 8 -> refused, keeps 8") << 8 << 3 << false << 8;
    QTest::newRow("3 at 7 -> granted, 10") << 7 << 3 << true << 10;
    QTest::newRow("0 at 10 -> granted") << 10 << 0 << true << 10;
    QTest::newRow("1 at 10 -> refused") << 10 << 1 << false << 10;
    QTest::newRow("256 -> refused") << 0 << 256 << false << 0;
}

void tst_RtpStatistics::budget()
{
    QFETCH(int, held);
    QFETCH(int, asked);
    QFETCH(bool, granted);
    QFETCH(int, after);

    DispatchCounter counter;
    QVERIFY(counter.tryAcquire(held));
    QCOMPARE(counter.tryAcquire(asked), granted);
    QCOMPARE(counter.count(), after);
    counter.release(after + 5);
    QCOMPARE(counter.count(), 0);
    QVERIFY(counter.tryAcquire(10));
    counter.reset();
    QCOMPARE(counter.count(), 0);
}

QTEST_GUILESS_MAIN(tst_RtpStatistics)
#include "tst_RtpStatistics.moc"
