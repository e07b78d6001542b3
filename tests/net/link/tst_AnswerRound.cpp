#include "net/link/AnswerRound.h"
#include "net/wire/WireConst.h"

#include <QtTest>

using namespace WireConst;

// The ranking of the running activity's answers knows three answer codes; any other code is no
// answer, whichever activity runs and under whichever number.
class tst_AnswerRound : public QObject
{
    Q_OBJECT

private slots:
    void answerCodes_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint32>("reply");
        QTest::newRow("84 responder answer -> kind 1, reply 85") << quint32(ResponderAnswer) << int(KindResponder)
                                                                 << quint32(ResponderReply);
        QTest::newRow("94 vote answer -> kind 2, reply 95") << quint32(VoteAnswer) << int(KindVote) << quint32(VoteReply);
        QTest::newRow("114 true/false answer -> kind 3, reply 115") << quint32(TrueOrFalseAnswer) << int(KindTrueOrFalse)
                                                                    << quint32(TrueOrFalseReply);
        QTest::newRow("115 true/false reply is no answer") << quint32(TrueOrFalseReply) << AnswerRound::NoKind << 0u;
        QTest::newRow("95 vote reply is no answer") << quint32(VoteReply) << AnswerRound::NoKind << 0u;
        QTest::newRow("192 sign-in is no answer") << quint32(SignIn) << AnswerRound::NoKind << 0u;
        QTest::newRow("0 keep-alive is no answer") << quint32(KeepAlive) << AnswerRound::NoKind << 0u;
        QTest::newRow("200 unassigned is no answer") << 200u << AnswerRound::NoKind << 0u;
    }

    // A known code is judged against a round of its own kind; an unknown one is refused even by a
    // round that takes answers under the number it carries, of whichever kind runs.
    void answerCodes()
    {
        QFETCH(quint32, code);
        QFETCH(int, kind);
        QFETCH(quint32, reply);
        QCOMPARE(AnswerRound::kindOf(code), kind);
        QCOMPARE(AnswerRound::replyCodeOf(code), reply);

        const bool known = kind != AnswerRound::NoKind;
        for (const int running : {int(KindResponder), int(KindVote), int(KindTrueOrFalse)}) {
            AnswerRound round;
            round.begin(running);
            round.setAnswering(true);
            const AnswerRound::Verdict verdict = round.judge(code, quint32(round.number()), 0x0101, 1, {0});
            const bool takes = known && running == kind;
            QVERIFY2(verdict.accepted == takes, qPrintable(QStringLiteral("running kind %1").arg(running)));
            if (takes)
                QCOMPARE(verdict.reply, 1);
            else if (!known)
                QCOMPARE(verdict.reply, AnswerRound::UnknownCodeReply);
        }
    }
};

QTEST_MAIN(tst_AnswerRound)
#include "tst_AnswerRound.moc"
