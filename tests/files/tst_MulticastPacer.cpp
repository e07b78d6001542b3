#include "files/distribute/MulticastPacer.h"

#include <QtTest>

namespace {

constexpr qint64 Datagram = 1289;

} // namespace

class tst_MulticastPacer : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
    void delays();
};

void tst_MulticastPacer::decisions_data()
{
    // From 25 000 000 bytes/s (the default start), one pass report per word: the worst seat's loss
    // in per mille ("-" when no seat heard the pass), or "|" where a new round begins. Expected per
    // word: the decision (R raised, H held, L lowered, B a round begun), the rate in kB/s, and the
    // length of the next pass (ms; 0: the issuer's own rule). "LOSS/SEATS" names the seats that
    // heard the pass (else 7).
    QTest::addColumn<QString>("losses");
    QTest::addColumn<QString>("decisions");
    QTest::addColumn<QString>("rates");
    QTest::addColumn<QString>("passes");

    QTest::newRow("only the link's loss: doubles each pass up to the cap")
        << "10 10 10 10 10 10 10" << "R R R R R R H"
        << "50000 100000 200000 400000 800000 1250000 1250000" << "250 250 250 250 250 0 0";
    QTest::newRow("loss beyond the link's: cut, then small steps")
        << "10 12 40 10 14 16" << "R R L R R L"
        << "50000 100000 70000 87500 109375 76562" << "250 250 0 0 0 0";
    QTest::newRow("a lower loss later is the link's: the earlier level is now too much")
        << "20 5 20" << "R R L" << "50000 100000 70000" << "250 250 0";
    QTest::newRow("no seat heard the pass: nothing learnt")
        << "- - 10" << "H H R" << "25000 25000 50000" << "250 250 250";
    QTest::newRow("a report of no seat, whatever its loss: nothing learnt")
        << "0/0 10" << "H R" << "25000 50000" << "250 250";
    QTest::newRow("a loss just at the tolerance above the link's: raised")
        << "0 5" << "R R" << "50000 100000" << "250 250";
    QTest::newRow("a loss above the whole counts as the whole")
        << "1500 2000" << "R R" << "50000 100000" << "250 250";
    QTest::newRow("heavy loss from the start: down to the floor, never below")
        << "0 500 500 500 500 500 500 500 500 500 500"
        << "R L L L L L L L L L H"
        << "50000 35000 24500 17150 12005 8403 5882 4117 2882 2500 2500"
        << "250 0 0 0 0 0 0 0 0 0 0";
    QTest::newRow("the first round of the process probes from the start rate")
        << "| 10 10" << "B R R" << "25000 50000 100000" << "250 250 250";
    QTest::newRow("a later round goes on from the rate the last ended with, first pass short")
        << "10 12 40 | 10 10" << "R R L B R R" << "50000 100000 70000 70000 87500 109375" << "250 250 0 250 0 0";
    QTest::newRow("a later round whose rate no longer holds: cut at its first pass")
        << "10 40 | 40 10" << "R L B L R" << "50000 35000 35000 24500 30625" << "250 0 250 0 0";
    QTest::newRow("a later round that nobody heard stays short until a seat answers")
        << "10 40 | - 10" << "R L B H R" << "50000 35000 35000 35000 43750" << "250 0 250 250 0";
    QTest::newRow("a round that found nothing: the next one probes again")
        << "- | 10" << "H B R" << "25000 25000 50000" << "250 250 250";
}

void tst_MulticastPacer::decisions()
{
    QFETCH(QString, losses);
    QFETCH(QString, decisions);
    QFETCH(QString, rates);
    QFETCH(QString, passes);

    MulticastPacer pacer(MulticastPacer::Settings(), [] { return qint64(0); });
    QCOMPARE(pacer.bytesPerSecond(), qint64(25'000'000));
    QVERIFY(pacer.probing());
    QStringList gotDecisions, gotRates, gotPasses;
    for (const QString &word : losses.split(QLatin1Char(' '))) {
        if (word == QLatin1String("|")) {
            pacer.beginRound();
            gotDecisions << QStringLiteral("B");
            gotRates << QString::number(pacer.bytesPerSecond() / 1000);
            gotPasses << QString::number(pacer.passMs());
            continue;
        }
        const bool none = word == QLatin1String("-");
        const int seats = none ? 0 : word.contains(QLatin1Char('/')) ? word.section(QLatin1Char('/'), 1).toInt() : 7;
        const double loss = none ? -1 : word.section(QLatin1Char('/'), 0, 0).toDouble() / 1000;
        const auto d = pacer.passReported(seats, loss);
        gotDecisions << QString(QLatin1Char("HRL"[d]));
        gotRates << QString::number(pacer.bytesPerSecond() / 1000);
        gotPasses << QString::number(pacer.passMs());
    }
    QCOMPARE(gotDecisions.join(QLatin1Char(' ')), decisions);
    QCOMPARE(gotRates.join(QLatin1Char(' ')), rates);
    QCOMPARE(gotPasses.join(QLatin1Char(' ')), passes);
}

void tst_MulticastPacer::delays()
{
    // 25 000 000 bytes/s: a byte takes 0.04 us; a burst of 64 KiB goes out without a wait, and
    // waits are gathered until they come to 1 ms at least.
    qint64 clock = 1'000'000;
    MulticastPacer pacer(MulticastPacer::Settings(), [&clock] { return clock; });
    for (int i = 0; i < 70; ++i)
        QCOMPARE(pacer.delayFor(Datagram), qint64(0));
    // The 71st is 25 983 bytes past the burst: 1039.32 us.
    QCOMPARE(pacer.delayFor(Datagram), qint64(1039));

    // Time left unused is not saved up beyond one burst.
    clock += 10'000'000;
    for (int i = 0; i < 70; ++i)
        QCOMPARE(pacer.delayFor(Datagram), qint64(0));
    QCOMPARE(pacer.delayFor(Datagram), qint64(1039));

    // Waiting as told for a second's worth of sending delivers the rate (and one burst, and at
    // most one gathered wait), every wait a millisecond or more.
    clock += 10'000'000;
    const qint64 from = clock;
    qint64 sent = 0;
    while (clock < from + 1'000'000) {
        const qint64 wait = pacer.delayFor(Datagram);
        QVERIFY2(wait == 0 || wait >= 1000, qPrintable(QString::number(wait)));
        clock += wait;
        sent += Datagram;
    }
    const qint64 beyond = sent - (25'000'000 + 64 * 1024);
    QVERIFY2(beyond >= -2 * Datagram && beyond <= 25'000 + 2 * Datagram, qPrintable(QString::number(sent)));

    // A doubled rate: the same gathered millisecond takes twice the bytes, the first wait comes at
    // the 90th (50 474 bytes past the burst: 1009.48 us).
    pacer.passReported(3, 0.01);
    clock += 10'000'000;
    for (int i = 0; i < 89; ++i)
        QCOMPARE(pacer.delayFor(Datagram), qint64(0));
    QCOMPARE(pacer.delayFor(Datagram), qint64(1009));

    // A round that ended with a second's backlog: the next round starts with a whole burst.
    clock += 10'000'000;
    for (int i = 0; i < 40'000; ++i)
        pacer.delayFor(Datagram);
    QVERIFY(pacer.delayFor(Datagram) > 900'000);
    pacer.beginRound();
    for (int i = 0; i < 89; ++i)
        QCOMPARE(pacer.delayFor(Datagram), qint64(0));
}

QTEST_GUILESS_MAIN(tst_MulticastPacer)
#include "tst_MulticastPacer.moc"
