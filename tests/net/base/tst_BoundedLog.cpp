#include "LogCapture.h"

#include "net/base/BoundedLog.h"

#include <QtTest>

#include <atomic>
#include <functional>

namespace {

// Plays the steps on the log at their clock: "t flush" flushes, "t all" flushes every pending
// count, "t due" calls due, any other "t kind peer" writes one occurrence.
void play(BoundedLog &log, std::atomic<qint64> &now, const QStringList &steps, const std::function<void()> &due = {})
{
    for (const QString &step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        now = parts[0].toLongLong();
        if (parts[1] == QLatin1String("flush"))
            log.flush();
        else if (parts[1] == QLatin1String("all"))
            log.flushAll();
        else if (parts[1] == QLatin1String("due"))
            due();
        else
            log.write(parts[1].toLatin1().constData(), parts[2], QStringLiteral("x"));
    }
}

} // namespace

// Lines caused by peers: the first of a kind from a peer as it stands, then only a count, written
// at most once a period; quiet kinds start over.
class tst_BoundedLog : public QObject
{
    Q_OBJECT

private slots:
    void linesWritten_data()
    {
        // Each step: "t kind peer" writes one occurrence at clock t; "t flush" flushes.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("lines");

        QStringList flood;
        for (int i = 0; i < 1000; ++i)
            flood << QStringLiteral("%1 parse-error A").arg(i);
        QTest::newRow("a flood of one kind from one peer: one line")
            << flood << QStringList{"parse-error x from A"};
        QTest::newRow("the count is written once a period has passed")
            << (flood + QStringList{"4999 parse-error A", "5000 parse-error A", "5001 parse-error A"})
            << QStringList{"parse-error x from A", "parse-error from A: 1001 more in 5000 ms"};
        QTest::newRow("each peer and each kind has its own first line")
            << QStringList{"0 parse-error A", "1 parse-error B", "2 udp-onRec A", "3 parse-error A"}
            << QStringList{"parse-error x from A", "parse-error x from B", "udp-onRec x from A"};
        QTest::newRow("flush writes the count of a burst that has ended")
            << QStringList{"0 parse-error A", "1 parse-error A", "2 parse-error A", "4999 flush", "5000 flush"}
            << QStringList{"parse-error x from A", "parse-error from A: 2 more in 5000 ms"};
        QTest::newRow("an owner that ends writes every pending count, due or not")
            << QStringList{"0 parse-error A", "1 parse-error A", "2 parse-error B", "3 parse-error B",
                           "4 parse-error B", "10 all", "11 parse-error A"}
            << QStringList{"parse-error x from A", "parse-error x from B", "parse-error from A: 1 more in 10 ms",
                           "parse-error from B: 2 more in 8 ms", "parse-error x from A"};
        QTest::newRow("an owner that ends writes nothing for a kind with nothing counted")
            << QStringList{"0 parse-error A", "1 parse-error A", "2 parse-error B", "10 all"}
            << QStringList{"parse-error x from A", "parse-error x from B", "parse-error from A: 1 more in 10 ms"};
        QTest::newRow("a kind quiet for a period starts over in full")
            << QStringList{"0 parse-error A", "5000 parse-error A"}
            << QStringList{"parse-error x from A", "parse-error x from A"};
        QTest::newRow("after a count, a quiet period starts over too")
            << QStringList{"0 parse-error A", "1 parse-error A", "5000 flush", "9999 flush", "10000 flush",
                           "10001 parse-error A"}
            << QStringList{"parse-error x from A", "parse-error from A: 1 more in 5000 ms", "parse-error x from A"};
    }

    void linesWritten()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, lines);

        std::atomic<qint64> now{0};
        BoundedLog log([&now] { return now.load(); });
        LogCapture capture;
        play(log, now, steps);
        QCOMPARE(capture.linesStartingWith(QString()), lines);
    }

    // When the next flush has a summary to write, and when the flushing thread is rung to look
    // again: at a kind's first counted occurrence, not at the ones after it.
    void flushDue_data()
    {
        // Steps as above, and "t due" records msUntilFlush(7000) at clock t; each call of the
        // counted hook records "rung".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("nothing written: the idle bound") << QStringList{"0 due"} << QStringList{"7000"};
        QTest::newRow("a written line alone counts nothing")
            << QStringList{"0 parse-error A", "10 due"} << QStringList{"7000"};
        QTest::newRow("counted: due a period after the written line, rung once")
            << QStringList{"100 parse-error A", "200 parse-error A", "300 parse-error A", "400 due", "5099 due",
                           "5100 due", "6000 due"}
            << QStringList{"rung", "4700", "1", "0", "0"};
        QTest::newRow("the earliest of two peers")
            << QStringList{"0 parse-error A", "1 parse-error A", "1000 parse-error B", "1001 parse-error B",
                           "2000 due"}
            << QStringList{"rung", "rung", "3000"};
        QTest::newRow("after its summary a kind counts anew and rings again")
            << QStringList{"0 parse-error A", "1 parse-error A", "5000 flush", "5000 due", "5001 parse-error A",
                           "5002 due"}
            << QStringList{"rung", "7000", "rung", "4998"};
        QTest::newRow("a summary written by a later line rings again at the next count")
            << QStringList{"0 parse-error A", "1 parse-error A", "5000 parse-error A", "5001 parse-error A",
                           "5001 due"}
            << QStringList{"rung", "rung", "4999"};
    }

    void flushDue()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, seen);

        std::atomic<qint64> now{0};
        BoundedLog log([&now] { return now.load(); });
        LogCapture capture;
        QStringList recorded;
        log.setOnCounted([&recorded] { recorded << QStringLiteral("rung"); });
        play(log, now, steps, [&] { recorded << QString::number(log.msUntilFlush(7000)); });
        QCOMPARE(recorded, seen);
    }

    // However many peers write, the log tracks a bounded number of them; the others are counted
    // together, and quiet ones are forgotten.
    void manyPeersStayBounded()
    {
        std::atomic<qint64> now{0};
        BoundedLog log([&now] { return now.load(); }, 5000, 16);
        LogCapture capture;
        for (int i = 0; i < 10000; ++i)
            log.write("udp-onRec", QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256));
        QVERIFY(log.keyCount() <= 16);
        // 16 first lines, then one for the shared key: the other 9983 were counted.
        QCOMPARE(capture.count(QStringLiteral("udp-onRec")), 17);
        QCOMPARE(log.countedCount(), quint64(10000 - 17));
        now = 5000;
        log.flush();
        now = 10000;
        log.flush();
        QCOMPARE(log.keyCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_BoundedLog)
#include "tst_BoundedLog.moc"
