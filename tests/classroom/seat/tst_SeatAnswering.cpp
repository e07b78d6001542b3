#include "SeatRig.h"

#include "core/VoteOption_VModel.h"
#include "history/LogResponder.h"
#include "history/LogSignIn.h"
#include "history/LogTrueOrFalse.h"
#include "history/LogVote.h"

#include <QtTest>

#include <memory>

using W = WireConst::CommandCode;

// A seat composed as the program composes it, answering the activities of a central that the
// test scripts frame by frame over TCP.
class tst_SeatAnswering : public QObject
{
    Q_OBJECT

    std::unique_ptr<Seat> seat;

    static constexpr qint64 HostStart = 1700000100000;

    void confirm(qint64 hostClock = HostStart)
    {
        seat->send<BasicInt64Command>(W::LoginConfirm, 0, [hostClock](BasicInt64Command &c) { c.value = hostClock; });
        QTRY_VERIFY(seat->loginPart.loginConfirmed());
    }
    void openVote(quint32 number, int seconds, quint32 minCount = 1, quint32 maxCount = 2)
    {
        seat->send<AnswerGeneralCommand>(W::VoteOpen, number, [](AnswerGeneralCommand &c) {
            c.recordNumber = 2;
            c.round = 1;
        });
        seat->send<VoteContentCommand>(W::VoteContent, number, [=](VoteContentCommand &c) {
            c.topic.setText(QStringLiteral("Lunch?"));
            c.minCount = minCount;
            c.maxCount = maxCount;
            c.answerSeconds = quint32(seconds);
            for (const char *option : {"rice", "noodles", "bread", "soup"}) {
                c.options.emplace_back();
                c.options.back().setText(QString::fromLatin1(option));
            }
        });
        seat->send<BasicInt64Command>(W::VoteBegin, number, [](BasicInt64Command &c) { c.value = HostStart; });
        QTRY_COMPARE(seat->vote.state(), int(CountdownRoundModule::Answering));
    }
    void finish(int kind, quint32 number)
    {
        seat->send<BasicIntCommand>(W::VorelindFinish, number, [kind](BasicIntCommand &c) { c.value = kind; });
        seat->settle();
    }
    QList<bool> selection() const
    {
        QList<bool> flags;
        for (const QVariant &v : seat->vote.options())
            flags << qobject_cast<VoteOption_VModel *>(v.value<QObject *>())->isSelected();
        return flags;
    }
    QVariantList column(const QString &table, const QString &name)
    {
        return seat->env.database.column(table, name);
    }

private slots:
    void init() { seat = std::make_unique<Seat>(); }
    void cleanup() { seat.reset(); }

    void voteRoundAnswersAndRecordsItsRank()
    {
        seat->logIn();
        confirm();
        openVote(5, 60);
        QCOMPARE(seat->vote.options().size(), 4);
        QCOMPARE(seat->vote.property("limitSeconds").toInt(), 1);
        QCOMPARE(seat->vote.timeOfRemain(), 60);
        QVERIFY(seat->vote.isCounting());

        // At most two of four: a third choice drops the lowest chosen.
        seat->vote.makeChoice(0, true);
        seat->vote.makeChoice(2, true);
        seat->vote.makeChoice(3, true);
        QCOMPARE(selection(), QList<bool>({false, false, true, true}));
        seat->monotonic += 7400;
        seat->vote.makeSubmmit();
        QCOMPARE(seat->vote.state(), int(CountdownRoundModule::Answered));
        QCOMPARE(seat->vote.timeOfRemain(), 52);
        QTRY_COMPARE(seat->central.framesOfCode(W::VoteAnswer).size(), 1);
        QCOMPARE(hex(seat->central.framesOfCode(W::VoteAnswer).first()),
                 QByteArray("00 00 00 5e 00 00 00 05 00 02 02 03"));

        seat->send<BasicIntCommand>(W::VoteReply, 5, [](BasicIntCommand &c) { c.value = 3; });
        seat->send<BasicCommand>(W::VoteCollect, 5);
        seat->send<BasicCommand>(W::VoteEnd, 5);
        seat->send<VoteAnswerCommand>(W::VoteRight, 5, [](VoteAnswerCommand &c) { c.options = {2, 9}; });
        seat->settle();
        QCOMPARE(seat->vote.rank(), 3);
        QCOMPARE(seat->vote.state(), int(CountdownRoundModule::Ended));
        QVERIFY(!seat->vote.isCounting());
        // The collect came after the answer: nothing is sent twice.
        QCOMPARE(seat->central.framesOfCode(W::VoteAnswer).size(), 1);

        finish(WireConst::KindVote, 4);
        QVERIFY(seat->vote.started());
        finish(WireConst::KindVote, 5);
        QVERIFY(!seat->vote.started());
        QCOMPARE(seat->vote.topic(), QStringLiteral("Lunch?"));   // the result stays on show

        QCOMPARE(column("LogItem", "logType").last().toInt(), int(LogGlobal::Vote));
        QCOMPARE(column("LogItem", "number").last().toInt(), 2);
        QCOMPARE(column("LogVote", "rank"), QVariantList({3}));
        QCOMPARE(column("LogVote", "topic"), QVariantList({"Lunch?"}));
        QCOMPARE(column("LogVote", "limitSeconds"), QVariantList({60}));
        QCOMPARE(column("LogVote", "submitSeconds"), QVariantList({8}));
        QCOMPARE(column("LogVote", "maxAnswerCount"), QVariantList({2}));
        QCOMPARE(column("LogVote", "identity"), QVariantList({900}));
        QCOMPARE(column("LogVoteOption", "choiceIndex"), QVariantList({0, 1, 2, 3}));
        QCOMPARE(column("LogVoteOption", "checked"), QVariantList({0, 0, 1, 1}));
        QCOMPARE(column("LogVoteOption", "isRight"), QVariantList({0, 0, 1, 0}));
        QCOMPARE(column("LogVoteOption", "content").first().toString(), QStringLiteral("rice"));
    }

    void voteChoiceBounds_data()
    {
        QTest::addColumn<int>("minCount");
        QTest::addColumn<int>("maxCount");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<bool>>("selected");
        QTest::newRow("single choice moves") << 1 << 1 << QList<int>{1, 3} << QList<bool>{false, false, false, true};
        QTest::newRow("two of four drops lowest") << 1 << 2 << QList<int>{3, 1, 0} << QList<bool>{true, false, false, true};
        QTest::newRow("exactly three keeps three") << 3 << 3 << QList<int>{0, 1, 2, 3} << QList<bool>{false, true, true, true};
        QTest::newRow("deselect by negative index") << 1 << 4 << QList<int>{0, 2, -3} << QList<bool>{true, false, false, false};
    }
    void voteChoiceBounds()
    {
        QFETCH(int, minCount);
        QFETCH(int, maxCount);
        QFETCH(QList<int>, clicks);
        QFETCH(QList<bool>, selected);
        seat->logIn();
        openVote(5, 0, quint32(minCount), quint32(maxCount));
        for (int click : clicks) {
            // A negative entry takes the choice at that index back.
            if (click < 0)
                seat->vote.makeChoice(-click - 1, false);
            else
                seat->vote.makeChoice(click, true);
        }
        QCOMPARE(selection(), selected);
    }

    void collectSendsWhateverIsChosen()
    {
        seat->logIn();
        confirm();
        openVote(6, 0);
        QCOMPARE(seat->vote.property("limitSeconds").toInt(), 0);
        seat->vote.makeSubmmit();   // nothing chosen: nothing happens
        QCOMPARE(seat->vote.state(), int(CountdownRoundModule::Answering));
        seat->monotonic += 30000;
        seat->vote.tick();
        QCOMPARE(seat->vote.timeOfRemain(), 0);
        seat->send<BasicCommand>(W::VoteCollect, 6);
        seat->send<BasicIntCommand>(W::VoteReply, 6, [](BasicIntCommand &c) { c.value = 0; });
        seat->settle();
        QTRY_COMPARE(seat->central.framesOfCode(W::VoteAnswer).size(), 1);
        QCOMPARE(hex(seat->central.framesOfCode(W::VoteAnswer).first()), QByteArray("00 00 00 5e 00 00 00 06 00 00"));
        QCOMPARE(seat->vote.rank(), -1);
        finish(WireConst::KindVote, 6);
        QCOMPARE(column("LogVote", "submitSeconds"), QVariantList({0}));
        QCOMPARE(column("LogVote", "isCollected"), QVariantList({1}));
        QCOMPARE(column("LogVote", "rank"), QVariantList({-1}));
    }

    void trueOrFalseRound()
    {
        seat->logIn();
        confirm();
        seat->send<AnswerGeneralCommand>(W::TrueOrFalseOpen, 8, [](AnswerGeneralCommand &c) {
            c.recordNumber = 3;
            c.round = 2;
        });
        seat->send<BasicStringCommand>(W::TrueOrFalseQuestion, 8, [](BasicStringCommand &c) { c.text.setText("Sky is blue"); });
        seat->send<TrueOfFalseBeginCommand>(W::TrueOrFalseBegin, 8, [](TrueOfFalseBeginCommand &c) {
            c.answerSeconds = 30;
            c.hostClock = HostStart;
        });
        QTRY_COMPARE(seat->trueOrFalse.state(), int(CountdownRoundModule::Answering));
        QCOMPARE(seat->trueOrFalse.timeOfRemain(), 30);
        seat->trueOrFalse.makeSubmmit();   // nothing chosen yet
        QCOMPARE(seat->trueOrFalse.state(), int(CountdownRoundModule::Answering));
        seat->trueOrFalse.makeChoice(0);
        seat->trueOrFalse.makeChoice(1);
        seat->monotonic += 4000;
        seat->trueOrFalse.makeSubmmit();
        QTRY_COMPARE(seat->central.framesOfCode(W::TrueOrFalseAnswer).size(), 1);
        QCOMPARE(hex(seat->central.framesOfCode(W::TrueOrFalseAnswer).first()),
                 QByteArray("00 00 00 72 00 00 00 08 00 00 00 01"));
        seat->send<BasicIntCommand>(W::TrueOrFalseReply, 8, [](BasicIntCommand &c) { c.value = 4; });
        seat->send<BasicIntCommand>(W::TrueOrFalseRight, 8, [](BasicIntCommand &c) { c.value = 0; });  // before the end: ignored
        seat->send<BasicCommand>(W::TrueOrFalseEnd, 8);
        seat->send<BasicIntCommand>(W::TrueOrFalseRight, 8, [](BasicIntCommand &c) { c.value = 1; });
        finish(WireConst::KindTrueOrFalse, 8);
        QCOMPARE(seat->trueOrFalse.rank(), 4);
        QCOMPARE(seat->trueOrFalse.answerRight(), 1);
        QVERIFY(!seat->trueOrFalse.started());
        QCOMPARE(column("LogItem", "logType").last().toInt(), int(LogGlobal::TrueOrFalse));
        QCOMPARE(column("LogTrueOrFalse", "rank"), QVariantList({4}));
        QCOMPARE(column("LogTrueOrFalse", "choice"), QVariantList({1}));
        QCOMPARE(column("LogTrueOrFalse", "rightChoice"), QVariantList({1}));
        QCOMPARE(column("LogTrueOrFalse", "content"), QVariantList({"Sky is blue"}));
        QCOMPARE(column("LogTrueOrFalse", "submitSeconds"), QVariantList({4}));
        QCOMPARE(column("LogTrueOrFalse", "round"), QVariantList({2}));
    }

    void randomResponderPressesTheLiveButton()
    {
        seat->logIn();
        seat->responder.setWallSeconds([] { return qint64(1700000123); });
        const int live = ResponderResponseModule::randomIndex(1700000123, 2, 3);
        QVERIFY(live >= 0 && live < 4);
        QVERIFY(live != ResponderResponseModule::randomIndex(1700000123, 2, 4)
                || live != ResponderResponseModule::randomIndex(1700000123, 3, 3)
                || live != ResponderResponseModule::randomIndex(1700000124, 2, 3));
        seat->send<AnswerGeneralCommand>(W::ResponderOpen, 11, [](AnswerGeneralCommand &c) {
            c.recordNumber = 4;
            c.round = 1;
        });
        seat->send<BasicStringCommand>(W::ResponderQuestion, 11, [](BasicStringCommand &c) { c.text.setText("2+2?"); });
        seat->send<BasicIntCommand>(W::ResponderReply, 11, [](BasicIntCommand &c) { c.value = 9; });  // not pressed yet
        seat->send<BasicIntCommand>(W::ResponderActivate, 11, [](BasicIntCommand &c) { c.value = 1; });
        seat->settle();
        QCOMPARE(seat->responder.checkCount(), 4);
        QCOMPARE(seat->responder.checkIndex(), live);
        QCOMPARE(seat->responder.rank(), 0);
        seat->responder.responder();
        QVERIFY(seat->responder.checked());
        QTRY_COMPARE(seat->central.framesOfCode(W::ResponderAnswer).size(), 1);
        QCOMPARE(hex(seat->central.framesOfCode(W::ResponderAnswer).first()),
                 QByteArray("00 00 00 54 00 00 00 0b 00 00 00 0") + QByteArray::number(live));
        seat->logClock->monotonic += 2500;
        seat->send<BasicIntCommand>(W::ResponderReply, 11, [](BasicIntCommand &c) { c.value = 1; });
        seat->send<BasicIntCommand>(W::ResponderGrade, 11, [](BasicIntCommand &c) { c.value = 1; });
        finish(WireConst::KindResponder, 11);
        QCOMPARE(seat->responder.rank(), 1);
        QCOMPARE(seat->responder.grade(), 1);
        QCOMPARE(column("LogResponder", "rank"), QVariantList({1}));
        QCOMPARE(column("LogResponder", "grade"), QVariantList({1}));
        QCOMPARE(column("LogResponder", "buttonNumber"), QVariantList({live + 1}));
        QCOMPARE(column("LogResponder", "content"), QVariantList({"2+2?"}));
        QCOMPARE(column("LogResponder", "responderTime").first().toLongLong(), seat->env.log.clockMSecs());
    }

    void plainResponderHasOneButton()
    {
        seat->logIn();
        seat->send<AnswerGeneralCommand>(W::ResponderOpen, 12, [](AnswerGeneralCommand &c) { c.round = 3; });
        seat->send<BasicIntCommand>(W::ResponderActivate, 12, [](BasicIntCommand &c) { c.value = 0; });
        seat->settle();
        QCOMPARE(seat->responder.checkCount(), 1);
        QCOMPARE(seat->responder.checkIndex(), 0);
        QCOMPARE(seat->responder.responderRecord()->buttonNumber(), 0);
        // The grade of a seat without a rank is ignored.
        seat->send<BasicIntCommand>(W::ResponderAnswer, 12, [](BasicIntCommand &c) { c.value = 0; });
        seat->send<BasicIntCommand>(W::ResponderGrade, 12, [](BasicIntCommand &c) { c.value = 0; });
        seat->settle();
        QVERIFY(seat->responder.checked());
        QCOMPARE(seat->responder.grade(), -1);
    }

    void signInRanksAndCloses()
    {
        seat->logIn();
        seat->send<SignInCommand>(W::SignInStart, 21, [](SignInCommand &c) {
            c.recordNumber = 5;
            c.round = 1;
        });
        seat->settle();
        QVERIFY(seat->signIn.display());
        QCOMPARE(column("LogSignIn", "rank"), QVariantList({0}));
        seat->signIn.signIn();
        seat->signIn.signIn();   // the second sends nothing
        QTRY_COMPARE(seat->central.framesOfCode(W::SignIn).size(), 1);
        QCOMPARE(hex(seat->central.framesOfCode(W::SignIn).first()), QByteArray("00 00 00 c0 00 00 00 15"));
        seat->logClock->monotonic += 1500;
        seat->send<BasicIntCommand>(W::SignInReply, 20, [](BasicIntCommand &c) { c.value = 7; });  // another round
        seat->send<BasicIntCommand>(W::SignInReply, 21, [](BasicIntCommand &c) { c.value = 2; });
        seat->settle();
        QCOMPARE(seat->signIn.rank(), 2);
        QVERIFY(seat->signIn.isCounting());
        // The rank is stored as soon as it arrives.
        QCOMPARE(column("LogSignIn", "rank"), QVariantList({2}));
        QCOMPARE(column("LogSignIn", "signInTime").first().toLongLong(), seat->env.log.clockMSecs());
        QCOMPARE(column("LogItem", "logType").last().toInt(), int(LogGlobal::SignIn));
        QTRY_VERIFY_WITH_TIMEOUT(!seat->signIn.display(), 5000);
        QCOMPARE(seat->signIn.countDown(), 0);
        QVERIFY(seat->signIn.started());
        seat->send<BasicCommand>(W::SignInStop, 21);
        seat->settle();
        QVERIFY(!seat->signIn.started());
    }

    void reloginMidVoteShowsTheTimeLeft()
    {
        seat->logIn();
        confirm();
        openVote(5, 60);
        seat->monotonic += 20000;
        seat->vote.tick();
        QCOMPARE(seat->vote.timeOfRemain(), 40);
        seat->central.peer->close();
        QTRY_COMPARE(seat->loginPart.loginStatus(), 4);
        QVERIFY(!seat->vote.started());
        QTRY_COMPARE(seat->central.framesOfCode(WireConst::Login).size(), 2);
        seat->central.grant(900, 2, 3);
        QTRY_COMPARE(seat->loginPart.loginStatus(), 1);
        // The central replays the open round, then confirms with its clock 20 s after the start.
        openVote(5, 60);
        QCOMPARE(seat->vote.timeOfRemain(), 60);
        confirm(HostStart + 20300);
        QTRY_COMPARE(seat->vote.timeOfRemain(), 40);
        QCOMPARE(seat->vote.voteRecord()->activeSeconds(), 20);
        seat->monotonic += 1000;
        seat->vote.tick();
        QCOMPARE(seat->vote.timeOfRemain(), 39);
        // A clock that is not later than the start changes nothing.
        seat->vote.CountdownRoundModule::onHostClock(HostStart);
        QCOMPARE(seat->vote.timeOfRemain(), 39);
    }

    void refusedAnswersCanBeSentAgain()
    {
        // Not logged in: the outbox is closed and refuses every answer.
        AnswerGeneralCommand open;
        open.head.number = 3;
        open.round = 1;
        VoteContentCommand content;
        content.minCount = 1;
        content.maxCount = 1;
        content.options.emplace_back();
        content.options.back().setText("yes");
        BasicInt64Command begin;
        seat->vote.onRoundOpened(&open);
        seat->vote.onContent(&content);
        seat->vote.onBegin(&begin);
        seat->vote.makeChoice(0, true);
        seat->vote.makeSubmmit();
        QCOMPARE(seat->vote.state(), int(CountdownRoundModule::Answering));
        QCOMPARE(seat->vote.voteRecord()->submitSeconds(), 0);

        TrueOfFalseBeginCommand tfBegin;
        seat->trueOrFalse.onRoundOpened(&open);
        seat->trueOrFalse.onBegin(&tfBegin);
        seat->trueOrFalse.makeChoice(1);
        seat->trueOrFalse.makeSubmmit();
        QCOMPARE(seat->trueOrFalse.state(), int(CountdownRoundModule::Answering));

        seat->responder.onRoundOpened(3, 1, 1, 0);
        seat->responder.onActivate(false);
        seat->responder.responder();
        QVERIFY(!seat->responder.checked());

        seat->signIn.Start(3, 1, 1);
        seat->signIn.signIn();
        QVERIFY(!seat->signIn.checked());

        seat->apply.handsup();
        QVERIFY(!seat->apply.handsUp());
        QCOMPARE(seat->apply.handsUpNumber(), 0);
        seat->apply.setApplyNameContent("Li");
        seat->apply.nameApply();
        seat->apply.nameApply();
        QVERIFY(!seat->apply.applyName());
        QCOMPARE(seat->apply.applyNameNumber(), 0);
    }

    void handsUpAndNameRequestsAreNumbered()
    {
        seat->logIn();
        seat->apply.handsup();
        seat->apply.handsup();
        seat->apply.handsup();
        QTRY_COMPARE(seat->central.framesOfCode(W::HandsUp).size(), 2);
        QTRY_COMPARE(seat->central.framesOfCode(W::HandsDown).size(), 1);
        QCOMPARE(hex(seat->central.framesOfCode(W::HandsUp).at(0)), QByteArray("00 00 00 1f 00 00 00 01"));
        QCOMPARE(hex(seat->central.framesOfCode(W::HandsDown).at(0)), QByteArray("00 00 00 20 00 00 00 01"));
        QCOMPARE(hex(seat->central.framesOfCode(W::HandsUp).at(1)), QByteArray("00 00 00 1f 00 00 00 02"));
        QCOMPARE(seat->apply.handsUpResult(), int(ApplyModule::HandWaiting));
        // The teacher's answer to the older request does not put the new hand down.
        seat->send<BasicCommand>(W::HandsDown, 1);
        seat->settle();
        QVERIFY(seat->apply.handsUp());
        seat->send<BasicCommand>(W::HandsDown, 2);
        seat->settle();
        QVERIFY(!seat->apply.handsUp());
        QCOMPARE(seat->apply.handsUpResult(), int(ApplyModule::HandPutDown));

        seat->apply.nameApply();
        QVERIFY(seat->apply.applyNameEdit());
        seat->apply.setApplyNameContent("  Li Lei ");
        seat->apply.nameApply();
        QTRY_COMPARE(seat->central.framesOfCode(W::NameEditRequest).size(), 1);
        QCOMPARE(hex(seat->central.framesOfCode(W::NameEditRequest).first()),
                 QByteArray("00 00 00 21 00 00 00 01 00 06 4c 69 20 4c 65 69"));
        seat->send<BasicCommand>(W::NameEditAccepted, 1);
        seat->settle();
        QCOMPARE(seat->apply.applyNameResult(), int(ApplyModule::NameAccepted));
        seat->apply.nameApply();
        seat->apply.nameApply();
        seat->apply.nameCancel();
        QTRY_COMPARE(seat->central.framesOfCode(W::NameEditCancel).size(), 1);
        QCOMPARE(hex(seat->central.framesOfCode(W::NameEditCancel).first()), QByteArray("00 00 00 23 00 00 00 02"));
        QCOMPARE(seat->apply.applyNameResult(), int(ApplyModule::NameWithdrawn));
        // The teacher's late answer to the withdrawn request changes nothing.
        seat->send<BasicCommand>(W::NameEditCancel, 2);
        seat->settle();
        QCOMPARE(seat->apply.applyNameResult(), int(ApplyModule::NameWithdrawn));
    }

    void powerCountdownRecordsOrCancels()
    {
        seat->logIn();
        seat->send<BasicCommand>(W::PowerCancel, 0);   // nothing pending: nothing happens
        seat->send<BasicCommand>(W::PowerShutdown, 0);
        seat->settle();
        QCOMPARE(seat->rcmd.state(), int(RcmdModule::ShutdownPending));
        QCOMPARE(seat->rcmd.remainSeconds(), 3);
        QVERIFY(seat->rcmd.isCounting());
        QTRY_VERIFY_WITH_TIMEOUT(seat->rcmd.state() == RcmdModule::Idle, 6000);
        QCOMPARE(seat->rcmd.remainSeconds(), 0);
        QCOMPARE(seat->power.requests(), QStringList({"shutdown"}));
        QVERIFY(!seat->power.lastRan());

        seat->send<BasicCommand>(W::PowerShutdown, 0);
        seat->send<BasicCommand>(W::PowerRestart, 0);
        seat->settle();
        QCOMPARE(seat->rcmd.state(), int(RcmdModule::RestartPending));
        QCOMPARE(seat->rcmd.remainSeconds(), 3);
        seat->send<BasicCommand>(W::PowerCancel, 0);
        seat->settle();
        QCOMPARE(seat->rcmd.state(), int(RcmdModule::Idle));
        QVERIFY(!seat->rcmd.isCounting());
        QCOMPARE(seat->power.requests(), QStringList({"shutdown"}));
    }
};

QTEST_MAIN(tst_SeatAnswering)
#include "tst_SeatAnswering.moc"
