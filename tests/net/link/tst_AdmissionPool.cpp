#include "net/link/AdmissionPool.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <deque>

// The connections of a listening service: beyond a bound the connection idle longest (of the
// address, or of all) is pushed out, never one that serves and never the newcomer; addresses the
// service prefers are never pushed out for others.
class tst_AdmissionPool : public QObject
{
    Q_OBJECT

private slots:
    void idlestGivesWay_data()
    {
        // Steps, one millisecond apart: "+id address" enters ("+id address !" when it is refused),
        // "-id" leaves, "*id" starts serving, ".id" stops serving, "~id" has a request, ">id" is
        // handed over to a new owner, whose flag is id + 8 (">id !" when it is no longer kept).
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("perAddress");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("evicted");
        QTest::addColumn<int>("kept");

        const QStringList anyone;
        QTest::newRow("within both bounds nobody goes")
            << 4 << 2 << anyone << QStringList{"+1 A", "+2 A", "+3 B", "+4 B"} << QList<int>{} << 4;
        QTest::newRow("one address over its bound: its idlest goes")
            << 12 << 3 << anyone << QStringList{"+1 A", "+2 B", "+3 A", "+4 A", "+5 A", "+6 A"} << QList<int>{1, 3} << 4;
        QTest::newRow("pool full: the idlest of all goes, whatever its address")
            << 3 << 3 << anyone << QStringList{"+1 A", "+2 B", "+3 C", "+4 D"} << QList<int>{1} << 3;
        QTest::newRow("a request makes the oldest connection the busiest")
            << 3 << 3 << anyone << QStringList{"+1 A", "+2 B", "+3 C", "~1", "+4 D"} << QList<int>{2} << 3;
        QTest::newRow("a serving connection stays; the idlest other one goes")
            << 2 << 2 << anyone << QStringList{"+1 A", "+2 B", "*1", "+3 C"} << QList<int>{2} << 2;
        QTest::newRow("every connection serving: the newcomer is refused")
            << 2 << 2 << anyone << QStringList{"+1 A", "+2 B", "*1", "*2", "+3 C !"} << QList<int>{} << 2;
        QTest::newRow("an address whose connections all serve: its newcomer is refused")
            << 8 << 2 << anyone << QStringList{"+1 A", "+2 A", "*1", "*2", "+3 A !", "+4 B"} << QList<int>{} << 3;
        QTest::newRow("done serving counts as activity")
            << 2 << 2 << anyone << QStringList{"+1 A", "+2 B", "*1", ".1", "+3 C"} << QList<int>{2} << 2;
        QTest::newRow("a closed connection frees its place")
            << 2 << 2 << anyone << QStringList{"+1 A", "+2 B", "-1", "+3 C"} << QList<int>{} << 2;
        QTest::newRow("leaving after being pushed out changes nothing")
            << 1 << 1 << anyone << QStringList{"+1 A", "+2 B", "-1", "+3 C"} << QList<int>{1, 2} << 1;
        QTest::newRow("others give way to a linked seat before idler linked ones")
            << 3 << 3 << QStringList{"S"} << QStringList{"+1 S", "+2 X", "+3 S", "+4 S"} << QList<int>{2} << 3;
        QTest::newRow("a linked seat pushes out another only when no other is idle")
            << 2 << 2 << QStringList{"S", "T"} << QStringList{"+1 S", "+2 X", "*2", "+3 T"} << QList<int>{1} << 2;
        QTest::newRow("others never push out a linked seat")
            << 2 << 2 << QStringList{"S"} << QStringList{"+1 S", "+2 X", "+3 Y", "+4 Z"} << QList<int>{2, 3} << 2;
        QTest::newRow("others are refused when only linked seats are left")
            << 2 << 2 << QStringList{"S", "T"} << QStringList{"+1 S", "+2 T", "+3 X !"} << QList<int>{} << 2;
        QTest::newRow("handed over: it keeps its place and is pushed out through its new owner")
            << 2 << 2 << anyone << QStringList{"+1 A", ">1", "+2 B", "+3 C"} << QList<int>{9} << 2;
        QTest::newRow("handed over: it still counts against its address's bound")
            << 8 << 2 << anyone << QStringList{"+1 A", ">1", "+2 A", ">2", "+3 A"} << QList<int>{9} << 2;
        QTest::newRow("pushed out before its hand-over: not taken over")
            << 1 << 1 << anyone << QStringList{"+1 A", "+2 B", ">1 !"} << QList<int>{1} << 1;
        QTest::newRow("no bounds")
            << 0 << 0 << anyone << QStringList{"+1 A", "+2 A", "+3 A"} << QList<int>{} << 3;
    }

    void idlestGivesWay()
    {
        QFETCH(int, total);
        QFETCH(int, perAddress);
        QFETCH(QStringList, preferred);
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, evicted);
        QFETCH(int, kept);

        qint64 clock = 0;
        AdmissionPool pool(total, perAddress);
        pool.setClock([&clock] { return clock; });
        if (!preferred.isEmpty())
            pool.setPreferred([preferred](const QString &address) { return preferred.contains(address); });
        std::deque<std::atomic<bool>> flags(24);
        int wakes = 0;
        for (const QString &step : steps) {
            ++clock;
            const QStringList parts = step.mid(1).split(QLatin1Char(' '));
            const int id = parts[0].toInt();
            switch (step.at(0).toLatin1()) {
            case '+':
                QCOMPARE(pool.enter(id, parts[1], &flags[size_t(id)]), parts.size() < 3);
                break;
            case '-':
                pool.leave(id);
                break;
            case '*':
                QVERIFY(pool.setServing(id, true));
                break;
            case '.':
                QVERIFY(pool.setServing(id, false));
                break;
            case '~':
                pool.touch(id);
                break;
            case '>':
                QCOMPARE(pool.handOver(id, &flags[size_t(id + 8)], [&wakes] { ++wakes; }), parts.size() < 2);
                break;
            }
        }
        QList<int> got;
        for (int id = 0; id < int(flags.size()); ++id)
            if (flags[size_t(id)].load())
                got << id;
        QCOMPARE(got, evicted);
        // Every new owner that lost its connection was woken.
        QCOMPARE(wakes, int(std::count_if(evicted.begin(), evicted.end(), [](int id) { return id >= 8; })));
        QCOMPARE(pool.count(), kept);
        QCOMPARE(pool.evictedCount(), quint64(evicted.size()));
    }

    // A connection pushed out a moment before it starts a request must not serve it.
    void pushedOutCannotServe()
    {
        AdmissionPool pool(1, 1);
        std::atomic<bool> first{false};
        std::atomic<bool> second{false};
        QVERIFY(pool.enter(1, QStringLiteral("A"), &first));
        QVERIFY(pool.enter(2, QStringLiteral("B"), &second));
        QVERIFY(first.load());
        QVERIFY(!pool.setServing(1, true));
        QVERIFY(pool.setServing(2, true));
    }
};

QTEST_GUILESS_MAIN(tst_AdmissionPool)
#include "tst_AdmissionPool.moc"
