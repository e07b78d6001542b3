#include "net/link/AdmissionPool.h"

#include <QtTest>

#include <atomic>
#include <deque>

// Connections waiting for admission: beyond a bound the oldest waiting one (of the address, or
// of all) is pushed out, never the newcomer.
class tst_AdmissionPool : public QObject
{
    Q_OBJECT

private slots:
    void oldestGivesWay_data()
    {
        // Steps: "+id address" enters, "-id" leaves (admitted or closed).
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("perAddress");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("evicted");
        QTest::addColumn<int>("waiting");

        QTest::newRow("within both bounds nobody goes")
            << 4 << 2 << QStringList{"+1 A", "+2 A", "+3 B", "+4 B"} << QList<int>{} << 4;
        QTest::newRow("one address over its bound: its oldest goes")
            << 12 << 3 << QStringList{"+1 A", "+2 B", "+3 A", "+4 A", "+5 A", "+6 A"} << QList<int>{1, 3} << 4;
        QTest::newRow("pool full: the oldest of all goes, whatever its address")
            << 3 << 3 << QStringList{"+1 A", "+2 B", "+3 C", "+4 D"} << QList<int>{1} << 3;
        QTest::newRow("an admitted connection frees its place")
            << 2 << 2 << QStringList{"+1 A", "+2 B", "-1", "+3 C"} << QList<int>{} << 2;
        QTest::newRow("leaving after being pushed out changes nothing")
            << 1 << 1 << QStringList{"+1 A", "+2 B", "-1", "+3 C"} << QList<int>{1, 2} << 1;
        QTest::newRow("no bounds")
            << 0 << 0 << QStringList{"+1 A", "+2 A", "+3 A"} << QList<int>{} << 3;
    }

    void oldestGivesWay()
    {
        QFETCH(int, total);
        QFETCH(int, perAddress);
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, evicted);
        QFETCH(int, waiting);

        AdmissionPool pool(total, perAddress);
        std::deque<std::atomic<bool>> flags(16);
        for (const QString &step : steps) {
            const QStringList parts = step.mid(1).split(QLatin1Char(' '));
            const int id = parts[0].toInt();
            if (step.startsWith(QLatin1Char('+')))
                pool.enter(id, parts[1], &flags[size_t(id)]);
            else
                pool.leave(id);
        }
        QList<int> got;
        for (int id = 0; id < int(flags.size()); ++id)
            if (flags[size_t(id)].load())
                got << id;
        QCOMPARE(got, evicted);
        QCOMPARE(pool.count(), waiting);
    }
};

QTEST_GUILESS_MAIN(tst_AdmissionPool)
#include "tst_AdmissionPool.moc"
