#include "SeatBoxesFixture.h"

#include <QtTest>

// What a seat receives through its five outboxes across logins: the replay at each login and
// the coalescing of what was posted while it was away.
class tst_SeatReplay : public QObject
{
    Q_OBJECT

    enum Scenario {
        VoteRelogin,
        StatesWhileAway,
        StateBurstOnline,
        NamesByRevision,
        DistributionRelogin,
        ActivityEndedWhileAway,
        SignInRounds,
        HundredNamesAway,
        HundredNamesOnline,
        StateRingFull,
        UnsentActivityAtClose,
        RepeatedCodeReplaced,
    };

    static QStringList run(Scenario scenario)
    {
        SeatBoxes seat;
        QStringList got;
        switch (scenario) {
        case VoteRelogin:
            seat.login();
            seat.vorelind.post(plain(WireConst::VoteOpen, 7));
            seat.vorelind.post(plain(WireConst::VoteContent, 7));
            seat.vorelind.post(plain(WireConst::VoteBegin, 7));
            got << seat.drain() << QStringLiteral("|");
            if (!seat.vorelind.cache(plain(WireConst::VoteAnswer, 7))
                || !seat.vorelind.cache(intCommand(WireConst::VoteReply, 7, 3)))
                return {QStringLiteral("answer not cached")};
            seat.logout();
            seat.vorelind.post(plain(WireConst::VoteCollect, 7));
            seat.login();
            got << seat.drain();
            break;
        case StatesWhileAway:
            seat.login();
            seat.logout();
            seat.state.post(intCommand(WireConst::BlackScreen, 0, 1));
            seat.state.post(intCommand(WireConst::BlackScreen, 0, 0));
            seat.state.post(intCommand(WireConst::AllowExit, 0, 1));
            seat.login();
            got << seat.drain() << QStringLiteral("|") << seat.drain();
            break;
        case StateBurstOnline:
            seat.login();
            seat.state.post(intCommand(WireConst::BlackScreen, 0, 1));
            seat.state.post(intCommand(WireConst::BlackScreen, 0, 0));
            seat.state.post(intCommand(WireConst::BlackScreen, 0, 1));
            got << seat.drain();
            break;
        case NamesByRevision:
            seat.names.post(nameCommand(1, 1, QStringLiteral("A"), 10));
            seat.names.post(nameCommand(1, 2, QStringLiteral("B"), 13));
            seat.names.post(nameCommand(1, 3, QStringLiteral("C"), 15));
            seat.login(12);
            got << seat.drain();
            break;
        case DistributionRelogin:
            seat.login();
            seat.vorelind.post(plain(WireConst::DistributeFiles, 9));
            seat.vorelind.postStage(stageCommand(9, 1, 2));
            seat.vorelind.postAttribute(attributeCommand(9, 1));
            seat.vorelind.postAttribute(attributeCommand(9, 2));
            got << seat.drain() << QStringLiteral("|");
            seat.logout();
            seat.vorelind.postAttribute(attributeCommand(9, 3));
            seat.login();
            got << seat.drain();
            break;
        case ActivityEndedWhileAway:
            seat.login();
            seat.vorelind.post(plain(WireConst::VoteOpen, 7));
            seat.vorelind.post(plain(WireConst::VoteBegin, 7));
            seat.drain();
            seat.logout();
            seat.vorelind.post(intCommand(WireConst::VorelindFinish, 7, WireConst::KindVote));
            seat.login();
            got << seat.drain();
            break;
        case SignInRounds: {
            seat.login();
            seat.signIn.post(plain(WireConst::SignInStart, 1));
            got << seat.drain();
            auto *reply = intCommand(WireConst::SignInReply, 1, 1);
            if (!seat.signIn.setReply(reply))
                delete reply;
            got << seat.drain() << QStringLiteral("|");
            seat.logout();
            seat.login();
            got << seat.drain() << QStringLiteral("|");
            seat.signIn.post(plain(WireConst::SignInStart, 2));
            got << seat.drain() << QStringLiteral("|");
            seat.logout();
            seat.login();
            got << seat.drain() << QStringLiteral("|");
            seat.logout();
            seat.signIn.post(plain(WireConst::SignInStart, 3));
            seat.login();
            got << seat.drain();
            break;
        }
        case StateRingFull: {
            // Far more changes than the ring holds: whatever was skipped, the last value the
            // seat receives is the newest one.
            seat.login();
            for (int i = 0; i < 250; ++i)
                seat.state.post(intCommand(WireConst::BlackScreen, 0, i));
            const QStringList sent = seat.drain();
            got << (sent.isEmpty() ? QStringLiteral("nothing") : sent.last());
            break;
        }
        case RepeatedCodeReplaced:
            // A code sent again right after itself replaces the earlier copy in the replay.
            seat.login();
            seat.vorelind.post(plain(WireConst::VoteOpen, 7));
            seat.vorelind.post(intCommand(WireConst::VoteContent, 7, 1));
            seat.vorelind.post(intCommand(WireConst::VoteContent, 7, 2));
            seat.vorelind.post(plain(WireConst::VoteBegin, 7));
            got << seat.drain() << QStringLiteral("|");
            seat.logout();
            seat.login();
            got << seat.drain();
            break;
        case UnsentActivityAtClose:
            seat.login();
            seat.vorelind.post(plain(WireConst::VoteOpen, 7));
            seat.vorelind.post(plain(WireConst::VoteContent, 7));
            seat.logout();
            seat.login();
            got << seat.drain();
            break;
        case HundredNamesAway:
        case HundredNamesOnline: {
            if (scenario == HundredNamesOnline)
                seat.login(5);
            for (int i = 0; i < 100; ++i)
                seat.names.post(nameCommand(quint8(1 + i / 10), quint8(1 + i % 10),
                                            QStringLiteral("s%1").arg(i), 5));
            if (scenario == HundredNamesAway)
                seat.login(5);
            const QStringList sent = seat.drain();
            QSet<QString> seats;
            for (const QString &s : sent)
                seats.insert(s.section(' ', 1, 1));
            got << QString::number(sent.size()) << QString::number(seats.size());
            break;
        }
        }
        return got;
    }

private slots:
    void replay_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("vote re-login: 91 92 93, own 94 and 95, then what is new")
            << int(VoteRelogin)
            << QStringList{"91#7", "92#7", "93#7", "|", "91#7", "92#7", "93#7", "94#7", "95#7=3", "96#7"};
        QTest::newRow("14 on and off and 15 while away: newest of each code, once")
            << int(StatesWhileAway) << QStringList{"14#0=0", "15#0=1", "|"};
        QTest::newRow("three quick changes of 14 online: only the last")
            << int(StateBurstOnline) << QStringList{"14#0=1"};
        QTest::newRow("chart revision 12, names of 10 13 15: 13 and 15, 15 flagged")
            << int(NamesByRevision) << QStringList{"181 1.2 B r13", "181 1.3 C r15 flag"};
        QTest::newRow("distribution: activity, stage, then every attribute again after re-login")
            << int(DistributionRelogin)
            << QStringList{"71#9", "51#9 stage 1", "52#9 file 1", "52#9 file 2", "|",
                           "71#9", "51#9 stage 1", "52#9 file 1", "52#9 file 2", "52#9 file 3"};
        QTest::newRow("activity ended while away: nothing replayed")
            << int(ActivityEndedWhileAway) << QStringList{};
        QTest::newRow("sign-in: start and own reply replayed; every later round reaches the seat")
            << int(SignInRounds)
            << QStringList{"191#1", "|", "191#1", "193#1=1", "|", "191#2", "|", "191#2", "|", "191#3"};
        QTest::newRow("100 names posted before the first login all reach the seat")
            << int(HundredNamesAway) << QStringList{"100", "100"};
        QTest::newRow("100 names posted online all reach the seat")
            << int(HundredNamesOnline) << QStringList{"100", "100"};
        QTest::newRow("state ring full online: the newest value still follows")
            << int(StateRingFull) << QStringList{"14#0=249"};
        QTest::newRow("activity queued but unsent when the link closes: sent after re-login")
            << int(UnsentActivityAtClose) << QStringList{"91#7", "92#7"};
        QTest::newRow("92 sent twice in a row: the replay holds the second only")
            << int(RepeatedCodeReplaced)
            << QStringList{"91#7", "92#7=1", "92#7=2", "93#7", "|", "91#7", "92#7=2", "93#7"};
    }

    void replay()
    {
        QFETCH(int, scenario);
        QFETCH(QStringList, expected);
        QCOMPARE(run(Scenario(scenario)), expected);
    }

    // Only what a box accepts is its own; a refused answer stays with the caller, who frees it.
    void cacheOwnership_data()
    {
        QTest::addColumn<int>("answerNumber");
        QTest::addColumn<bool>("relogin");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("cached");
        QTest::newRow("answer of the running activity: cached") << 7 << false << false << true;
        QTest::newRow("answer of another activity: refused") << 6 << false << false << false;
        QTest::newRow("answer before the replay went out: refused") << 7 << true << false << false;
        QTest::newRow("answer after the activity's finish went out: refused") << 7 << false << true << false;
    }

    void cacheOwnership()
    {
        QFETCH(int, answerNumber);
        QFETCH(bool, relogin);
        QFETCH(bool, finished);
        QFETCH(bool, cached);
        SeatBoxes seat;
        seat.login();
        seat.vorelind.post(plain(WireConst::VoteOpen, 7));
        seat.drain();
        if (finished) {
            seat.vorelind.post(intCommand(WireConst::VorelindFinish, 7, WireConst::KindVote));
            seat.drain();
        }
        if (relogin) {
            seat.logout();
            seat.login();
        }
        BasicCommand *answer = plain(WireConst::VoteAnswer, quint32(answerNumber));
        QCOMPARE(seat.vorelind.cache(answer), cached);
        if (!cached)
            delete answer;
        // Nothing refused is replayed at the next login.
        if (finished) {
            seat.logout();
            seat.login();
            QCOMPARE(seat.drain(), QStringList{});
        }

        seat.signIn.post(plain(WireConst::SignInStart, 3));
        seat.drain();
        BasicIntCommand *reply = intCommand(WireConst::SignInReply, quint32(answerNumber - 4), 1);
        QCOMPARE(seat.signIn.setReply(reply), answerNumber == 7);
        if (answerNumber != 7)
            delete reply;
    }
};

QTEST_APPLESS_MAIN(tst_SeatReplay)
#include "tst_SeatReplay.moc"
