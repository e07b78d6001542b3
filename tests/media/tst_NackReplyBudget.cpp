// What one retransmission connection may be sent, against a stream whose stores take in a steady
// number of bytes a second, on a clock the test steps: a peer that asks for everything, all the
// time, gets about twice the stream's rate (never less than the floor) and never more.
#include "media/nack/NackConst.h"
#include "media/nack/NackReplyBudget.h"

#include <QtTest>

namespace {

constexpr int Packet = 1100; // about one reply of a video packet
constexpr qint64 StepMs = 10;

// The stream, the connection's budget and a peer that takes every byte the budget lets it have.
struct GreedyPeer
{
    NackReplyBudget budget{NackConst::ReplyRateMultiple, NackConst::ReplyRateFloor, NackConst::ReplyBurstMs,
                           NackConst::StreamRateWindowMs};
    qint64 now = 0;
    qint64 streamBytes = 0;
    qint64 sent = 0;

    // ms of time at `rate` stream bytes a second; the peer asks after every step if `asks`.
    void run(qint64 ms, qint64 rate, bool asks = true)
    {
        for (qint64 t = 0; t < ms; t += StepMs) {
            now += StepMs;
            streamBytes += rate * StepMs / 1000;
            budget.update(now, streamBytes);
            if (asks)
                take();
        }
    }
    void take()
    {
        while (budget.spend(Packet))
            sent += Packet;
    }
};

} // namespace

class tst_NackReplyBudget : public QObject
{
    Q_OBJECT

private slots:
    void greedyPeerGetsTheAllowedRate_data()
    {
        QTest::addColumn<qint64>("rateBefore"); // the stream's rate over the 20 s before
        QTest::addColumn<qint64>("streamRate");
        QTest::addColumn<qint64>("allowed");
        QTest::newRow("a stream that sends nothing: the floor") << qint64(0) << qint64(0) << NackConst::ReplyRateFloor;
        QTest::newRow("a slow stream: the floor") << qint64(40000) << qint64(40000) << NackConst::ReplyRateFloor;
        QTest::newRow("a share: twice its rate") << qint64(170000) << qint64(170000) << qint64(340000);
        QTest::newRow("a fast stream: twice its rate") << qint64(1000000) << qint64(1000000) << qint64(2000000);
        // Measured over the window, not since the start.
        QTest::newRow("a fast stream that slowed: twice its rate now") << qint64(1000000) << qint64(170000)
                                                                      << qint64(340000);
    }
    // Over 20 s the peer gets what the allowed rate gives, plus at most the first burst.
    void greedyPeerGetsTheAllowedRate()
    {
        QFETCH(qint64, rateBefore);
        QFETCH(qint64, streamRate);
        QFETCH(qint64, allowed);
        GreedyPeer peer;
        peer.run(20000, rateBefore, false);
        // The window and the time between two of its samples.
        peer.run(NackConst::StreamRateWindowMs + 100, streamRate, false);
        QCOMPARE(peer.budget.allowedRate(), allowed);
        const qint64 before = peer.sent;
        peer.run(20000, streamRate);
        const qint64 got = peer.sent - before;
        const qint64 burst = allowed * NackConst::ReplyBurstMs / 1000;
        QVERIFY2(got <= allowed * 20 + burst, qPrintable(QString::number(got)));
        QVERIFY2(got >= allowed * 20 * 95 / 100, qPrintable(QString::number(got)));
    }

    void firstBurst_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("granted");
        const qint64 burst = NackConst::ReplyRateFloor * NackConst::ReplyBurstMs / 1000;
        QTest::newRow("nothing") << qint64(0) << true;
        QTest::newRow("exactly the burst") << burst << true;
        QTest::newRow("a byte over the burst") << burst + 1 << false;
    }
    // A new connection has one burst at the floor's rate to spend at once, to the byte.
    void firstBurst()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, granted);
        const qint64 burst = NackConst::ReplyRateFloor * NackConst::ReplyBurstMs / 1000;
        NackReplyBudget budget(NackConst::ReplyRateMultiple, NackConst::ReplyRateFloor, NackConst::ReplyBurstMs,
                               NackConst::StreamRateWindowMs);
        budget.update(1000, 0);
        QCOMPARE(budget.available(), burst);
        QCOMPARE(budget.spend(int(bytes)), granted);
        QCOMPARE(budget.available(), granted ? burst - bytes : burst);
    }

    // A peer that kept quiet for a minute has a second's worth saved, not a minute's; a stream
    // that stopped lets its connections have the floor again once the rate's window has passed.
    void savedBudgetStaysABurst_data()
    {
        QTest::addColumn<qint64>("rateAfter");
        QTest::addColumn<qint64>("burst");
        QTest::newRow("the stream goes on") << qint64(1000000) << qint64(2000000);
        QTest::newRow("the stream stopped") << qint64(0) << NackConst::ReplyRateFloor;
    }
    void savedBudgetStaysABurst()
    {
        QFETCH(qint64, rateAfter);
        QFETCH(qint64, burst);
        GreedyPeer peer;
        peer.run(3000, 1000000, false);
        peer.run(60000, rateAfter, false);
        peer.take();
        QVERIFY2(peer.sent <= burst && peer.sent > burst - Packet, qPrintable(QString::number(peer.sent)));
        // Spent: nothing more until time passes, and a refused reply takes nothing.
        QVERIFY(!peer.budget.spend(Packet));
        QVERIFY(peer.budget.available() < Packet && peer.budget.available() >= 0);
    }
};

QTEST_GUILESS_MAIN(tst_NackReplyBudget)
#include "tst_NackReplyBudget.moc"
