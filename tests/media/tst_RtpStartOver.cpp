#include "media/stream/RtpStartOver.h"

#include <QtTest>

namespace {

// The players' lead: the receiving store's depth; and a received sound packet's length.
constexpr qint64 StoreDepthMs = 500;
constexpr qint64 SoundPacketMs = 20;
// Where the sound written before ends.
constexpr double WrittenEndPts = 2000.0;

// A turn in which the next sound, starting `hole` ms after the written sound, waits for the clock
// (or, byClock false, for room in a full output).
RtpStartOver::Turn heldBehindTurn(qint64 nowMs, double hole, bool writtenBefore = true, bool byClock = true)
{
    RtpStartOver::Turn turn;
    turn.nowMs = nowMs;
    turn.soundWaiting = true;
    turn.heldByClock = byClock;
    turn.nextPts = WrittenEndPts + hole;
    turn.writtenBefore = writtenBefore;
    turn.writtenEndPts = WrittenEndPts;
    return turn;
}

} // namespace

// When a running seat's player starts over after a stretch its stores no longer hold, on its own
// clock stepped to just before and just after each limit: once the sound after a hole in what it
// wrote has waited for the clock as long as the lead with nothing written; then it drops what it
// holds until no more than the lead waits before its decoder, and says how much it skipped when its
// clock starts again.
class tst_RtpStartOver : public QObject
{
    Q_OBJECT

private slots:
    void startsOver_data()
    {
        // Where the waiting sound starts after the end of the written sound (ms), whether any was
        // written before, and the two turns that saw it wait, on the player's clock (ms; -1: the
        // first turn saw it written instead); whether it waited for the clock, or for room in a
        // full output.
        QTest::addColumn<double>("hole");
        QTest::addColumn<bool>("writtenBefore");
        QTest::addColumn<qint64>("heldSince");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("byClock");
        QTest::addColumn<bool>("over");
        QTest::newRow("not waiting before: plays on") << 40.0 << true << qint64(-1) << qint64(90000) << true << false;
        QTest::newRow("waited 499 ms: a late repair may still come")
            << 40.0 << true << qint64(10000) << qint64(10499) << true << false;
        QTest::newRow("waited 500 ms, the store's depth: starts over")
            << 40.0 << true << qint64(10000) << qint64(10500) << true << true;
        QTest::newRow("held up a minute: starts over")
            << 40.0 << true << qint64(10000) << qint64(70000) << true << true;
        // Sound that follows on what was written waits only for the output to play what it holds:
        // an output that begins playing late holds it back as long.
        QTest::newRow("follows on, an output that begins playing 600 ms late: plays on")
            << 0.0 << true << qint64(10000) << qint64(10600) << true << false;
        QTest::newRow("2.9 ms after the written sound, follows on: plays on")
            << 2.9 << true << qint64(10000) << qint64(10600) << true << false;
        QTest::newRow("3 ms after the written sound, a hole: starts over")
            << 3.0 << true << qint64(10000) << qint64(10600) << true << true;
        // An output that is full is not dry: a sound server that takes nothing for a while (held
        // up on a busy PC) keeps the sound after a hole waiting for room, not for the clock.
        QTest::newRow("after a hole, waits 600 ms for room in a full output: plays on")
            << 40.0 << true << qint64(10000) << qint64(10600) << false << false;
        // The first sound waits for the clock's start (RtpStartRule), not after a stretch.
        QTest::newRow("nothing written yet, waited a minute: plays on")
            << 40.0 << false << qint64(10000) << qint64(70000) << true << false;
    }

    // A running player whose next sound waits behind what it played, with nothing written, for as
    // long as the store waits for a lost packet, starts over from what comes next.
    void startsOver()
    {
        QFETCH(double, hole);
        QFETCH(bool, writtenBefore);
        QFETCH(qint64, heldSince);
        QFETCH(qint64, now);
        QFETCH(bool, byClock);
        QFETCH(bool, over);
        RtpStartOver startOver(StoreDepthMs, SoundPacketMs);
        if (heldSince >= 0) {
            QVERIFY(!startOver.played(heldBehindTurn(heldSince, hole, writtenBefore, byClock)));
        } else {
            RtpStartOver::Turn wrote;
            wrote.nowMs = now - 1;
            wrote.wrote = true;
            wrote.soundWaiting = true;
            QVERIFY(!startOver.played(wrote));
        }
        QCOMPARE(startOver.played(heldBehindTurn(now, hole, writtenBefore, byClock)), over);
        QCOMPARE(startOver.phase(), over ? RtpStartOver::Phase::Dropping : RtpStartOver::Phase::Playing);
    }

    // A write, or the sound running out, between two turns that saw the sound held back starts the
    // wait again.
    void waitStartsAgain_data()
    {
        QTest::addColumn<bool>("wrote");
        QTest::addColumn<bool>("soundWaiting");
        QTest::newRow("sound written between: waits 500 ms from the next turn") << true << true;
        QTest::newRow("the sound ran out between: waits 500 ms from the next turn") << false << false;
    }

    void waitStartsAgain()
    {
        QFETCH(bool, wrote);
        QFETCH(bool, soundWaiting);
        RtpStartOver startOver(StoreDepthMs, SoundPacketMs);
        QVERIFY(!startOver.played(heldBehindTurn(10000, 40)));
        RtpStartOver::Turn between;
        between.nowMs = 10300;
        between.wrote = wrote;
        between.soundWaiting = soundWaiting;
        between.nextPts = WrittenEndPts + 40;
        between.writtenBefore = true;
        between.writtenEndPts = WrittenEndPts;
        QVERIFY(!startOver.played(between));
        QVERIFY(!startOver.played(heldBehindTurn(10500, 40)));
        QVERIFY(!startOver.played(heldBehindTurn(10999, 40)));
        QVERIFY(startOver.played(heldBehindTurn(11000, 40)));
    }

    void startsAgain_data()
    {
        // Received sound packets waiting before the decoder once the player dropped what it held
        // (-1: no sound comes in).
        QTest::addColumn<int>("packetsWaiting");
        QTest::addColumn<bool>("waits");
        QTest::newRow("26 packets, more than the lead: drops on") << 26 << false;
        QTest::newRow("25 packets, the lead: waits to start") << 25 << true;
        QTest::newRow("no sound comes in: waits to start") << -1 << true;
    }

    // After a lost hour: the player keeps the newest decoded sound's last lead, waits to start once
    // what it holds is the newest, and skipped from the end of the written sound to where its clock
    // starts again; its next wait is counted afresh.
    void startsAgain()
    {
        QFETCH(int, packetsWaiting);
        QFETCH(bool, waits);
        RtpStartOver startOver(StoreDepthMs, SoundPacketMs);
        QVERIFY(!startOver.played(heldBehindTurn(10000, 3600000)));
        QVERIFY(startOver.played(heldBehindTurn(10500, 3600000)));
        const double newest = WrittenEndPts + 3600000 + 2000;
        QCOMPARE(startOver.keepFrom(newest), newest - StoreDepthMs);
        QCOMPARE(startOver.dropped(packetsWaiting), waits);
        QCOMPARE(startOver.phase(), waits ? RtpStartOver::Phase::Waiting : RtpStartOver::Phase::Dropping);
        if (!waits)
            return;
        QCOMPARE(startOver.restarted(newest - StoreDepthMs), qint64(3600000 + 2000 - StoreDepthMs));
        QCOMPARE(startOver.phase(), RtpStartOver::Phase::Playing);
        // The sound after the new start waits 499 ms after a hole: it may still be repaired.
        QVERIFY(!startOver.played(heldBehindTurn(20000, 40)));
        QVERIFY(!startOver.played(heldBehindTurn(20499, 40)));
    }
};

QTEST_APPLESS_MAIN(tst_RtpStartOver)
#include "tst_RtpStartOver.moc"
