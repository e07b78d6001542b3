#include "net/link/SessionRound.h"
#include "net/wire/WireConst.h"

#include <QtTest>

#include <vector>

using namespace WireConst;

// The session's shared round without sockets or threads: answers ranked once per seat and only
// when their reply could be made, sign-ins counted once per seat and undone when their reply
// could not be made, and a new session starting from nothing.
class tst_SessionRound : public QObject
{
    Q_OBJECT

    static qint32 answer(SessionRound &round, quint16 seat, bool settles = true)
    {
        return round
            .answer(ResponderAnswer, quint32(round.number()), seat, 0, {},
                    [settles](const AnswerRound::Verdict &) { return settles; })
            .reply;
    }

    static qint32 signIn(SessionRound &round, quint32 number, quint16 seat, bool settles = true)
    {
        qint32 settled = -100;
        const qint32 value = round.signIn(number, seat, [&](qint32 v) {
            settled = v;
            return settles;
        });
        // The settle step always sees the value that is returned.
        return settled == value ? value : -100;
    }

private slots:
    void answersRankOncePerSeat()
    {
        SessionRound round;
        round.begin(KindResponder);
        round.setAnswering(true);
        QCOMPARE(round.kind(), int(KindResponder));
        QCOMPARE(round.number(), 1);
        QCOMPARE(answer(round, 0x0101), 1);
        QCOMPARE(answer(round, 0x0102), 2);
        QCOMPARE(answer(round, 0x0101), -1);
        // An answer to another activity number is refused without a rank.
        const AnswerRound::Verdict stale =
            round.answer(ResponderAnswer, 9, 0x0103, 0, {}, [](const AnswerRound::Verdict &) { return true; });
        QVERIFY(!stale.accepted);
        QCOMPARE(answer(round, 0x0103), 3);
    }

    // A reply that could not be made leaves the answer untaken: the seat may answer again and
    // gets the rank it would have had.
    void unsettledAnswerIsNotTaken()
    {
        SessionRound round;
        round.begin(KindResponder);
        round.setAnswering(true);
        QCOMPARE(answer(round, 0x0101, false), 1);
        QCOMPARE(answer(round, 0x0102), 1);
        QCOMPARE(answer(round, 0x0101), 2);
    }

    void signIns_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("numberOffset");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("open round") << true << 0 << QList<int>{1, 2, -1};
        QTest::newRow("another round's number") << true << 1 << QList<int>{0, 0, 0};
        QTest::newRow("closed") << false << 0 << QList<int>{0, 0, 0};
    }

    // Seats 1, 2 and 1 again sign in.
    void signIns()
    {
        QFETCH(bool, open);
        QFETCH(int, numberOffset);
        QFETCH(QList<int>, values);
        SessionRound round;
        round.beginSignIn();
        if (!open)
            QVERIFY(round.endSignIn());
        const quint32 number = quint32(round.signInNumber() + numberOffset);
        QList<int> got;
        for (quint16 seat : {quint16(1), quint16(2), quint16(1)})
            got << signIn(round, number, seat);
        QCOMPARE(got, values);
    }

    // A sign-in whose reply could not be made is undone; a refusal whose reply could not be made
    // undoes nothing: the seat stays signed in and the count goes on.
    void unsettledSignInIsUndone()
    {
        SessionRound round;
        round.beginSignIn();
        const quint32 number = quint32(round.signInNumber());
        QCOMPARE(signIn(round, number, 1, false), 1);
        QCOMPARE(signIn(round, number, 2), 1);
        QCOMPARE(signIn(round, number, 1), 2);
        QCOMPARE(signIn(round, number, 2, false), -1);
        QCOMPARE(signIn(round, number, 2), -1);
        QCOMPARE(signIn(round, number, 3), 3);
    }

    // A second begin while a round is open keeps that round; after its end the next round has the
    // next number, and every seat signs in to it afresh.
    void signInRoundsFollowEachOther()
    {
        SessionRound round;
        round.beginSignIn();
        QCOMPARE(signIn(round, 1, 1), 1);
        round.beginSignIn();
        QCOMPARE(round.signInNumber(), 1);
        QCOMPARE(signIn(round, 1, 1), -1);
        QCOMPARE(signIn(round, 1, 2), 2);
        QVERIFY(round.endSignIn());
        QVERIFY(!round.isSignInOpen());
        round.beginSignIn();
        QCOMPARE(round.signInNumber(), 2);
        QCOMPARE(signIn(round, 1, 1), 0);
        QCOMPARE(signIn(round, 2, 2), 1);
        QCOMPARE(signIn(round, 2, 1), 2);
    }

    void resetStartsANewSession()
    {
        SessionRound round;
        round.begin(KindVote);
        round.beginSignIn();
        QVERIFY(round.isSignInOpen());
        round.reset();
        QCOMPARE(round.kind(), int(KindNone));
        QCOMPARE(round.number(), 0);
        QVERIFY(!round.isSignInOpen());
        QCOMPARE(round.signInNumber(), 0);
        QVERIFY(!round.endSignIn());
        round.begin(KindResponder);
        QCOMPARE(round.number(), 1);
    }
};

QTEST_MAIN(tst_SessionRound)
#include "tst_SessionRound.moc"
