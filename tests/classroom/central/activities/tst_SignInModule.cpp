#include "ActivityRig.h"

#include "classroom/central/activities/ResponseOfSignIn_VModel.h"

using namespace WireConst;

// The roll call beside the activities: ranks in acceptance order, one row per seat, rounds
// counted per session, and the records of each sign-in.
class tst_SignInModule : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ActivityRig> r;
    SignInModule *signIn() { return &r->s.signIn; }

    void signedIn(int seat, int rank, int numberOffset = 0)
    {
        r->queue(seat, r->rankNotice(SignInReply, rank, quint32(r->s.seatHost.signInNumber() + numberOffset)));
    }

    QStringList rows()
    {
        QStringList out;
        for (ResponseOfSignIn_VModel *row : signIn()->responses())
            out << QStringLiteral("%1:%2:%3").arg(row->rank()).arg(row->column()).arg(row->timeSpan());
        return out;
    }

private slots:
    void cleanup() { r.reset(); }

    void ranksAndRounds()
    {
        r = std::make_unique<ActivityRig>(4);
        TestDatabase &db = r->s.env.database;
        // A sign-in runs beside a vote, and a vote opens beside a sign-in.
        r->s.vote.init();
        for (int round = 1; round <= 3; ++round) {
            signIn()->start();
            QCOMPARE(signIn()->round(), round);
            const QList<Sent> start = ActivityRig::drain(r->tiles.at(3), 1);
            QCOMPARE(ActivityRig::codes(start), QList<quint32>{SignInStart});
            QCOMPARE(start.first().round, quint32(round));
            QCOMPARE(start.first().number, quint32(r->s.seatHost.signInNumber()));
            // The start names the sign-in's own entry.
            QCOMPARE(qint64(start.first().recordNumber),
                     db.column(QStringLiteral("LogSignInActivity"), QStringLiteral("number")).last().toLongLong());
            r->s.env.now += 100;
            signedIn(2, 2);
            signedIn(0, 1);
            signedIn(0, 3);
            signedIn(1, 1, -1);
            r->tick();
            QCOMPARE(rows(), (QStringList{QStringLiteral("1:1:100"), QStringLiteral("2:3:100")}));
            signIn()->stop();
            const QList<Sent> stopped = ActivityRig::drain(r->tiles.at(3), 1);
            QVERIFY(!stopped.isEmpty());
            QCOMPARE(stopped.last().code, quint32(SignInStop));
            QCOMPARE(stopped.last().number, quint32(r->s.seatHost.signInNumber()));
            signedIn(1, 3);
            r->tick();
            QCOMPARE(signIn()->responses().size(), 2);
        }
        QVERIFY(r->s.vote.inited());
        QCOMPARE(db.column(QStringLiteral("LogSignInActivity"), QStringLiteral("signedInCount")),
                 (QVariantList{2, 2, 2}));
        QCOMPARE(db.column(QStringLiteral("LogSignInActivity"), QStringLiteral("totalCount")), (QVariantList{4, 4, 4}));
        QCOMPARE(db.count(QStringLiteral("LogSignInActivitySubmit")), 6);
        QVERIFY(db.column(QStringLiteral("LogSignInActivity"), QStringLiteral("batch")).first().toLongLong() != 0);

        // The session stops: the next session counts from 1 again.
        signIn()->start();
        signIn()->reset();
        QCOMPARE(signIn()->round(), 0);
        QCOMPARE(signIn()->responses().size(), 0);
        QVERIFY(!r->s.seatHost.isSignInOpen());
        signIn()->start();
        QCOMPARE(signIn()->round(), 1);
        signIn()->stop();
    }

    void aSeatFindsTheSignInAsItIs_data()
    {
        QTest::addColumn<bool>("away");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<bool>("lastStopped");
        // The codes it receives, in order: 191 start, 193 its reply, 194 stop.
        QTest::addColumn<QString>("received");
        QTest::newRow("ended before the seat logged in: nothing") << true << 1 << true << "";
        QTest::newRow("running when it logged in: the start") << true << 1 << false << "191";
        QTest::newRow("one ended, the next running when it logged in: the next's start") << true << 2 << false << "191";
        QTest::newRow("two ended before it logged in: nothing") << true << 2 << true << "";
        QTest::newRow("online, its sender behind: the start, then the stop") << false << 1 << true << "191 194";
    }

    // What a seat receives of the sign-in leaves it signing in only while a sign-in runs: a seat
    // that logs in late gets nothing of one that ended, and one whose sender fell behind gets the
    // stop after the start. Read in the order its channel sends the boxes: state, then sign-in.
    void aSeatFindsTheSignInAsItIs()
    {
        QFETCH(bool, away);
        QFETCH(int, rounds);
        QFETCH(bool, lastStopped);
        QFETCH(QString, received);
        r = std::make_unique<ActivityRig>(2);
        CentralSeat_VModel *seat = r->tiles.at(1);
        if (away) {
            // As a seat that has not logged in: its boxes keep what it must find at its login.
            seat->setOnline(false);
            seat->state().close();
            seat->signIn().close();
        }
        for (int round = 1; round <= rounds; ++round) {
            signIn()->start();
            if (round < rounds || lastStopped)
                signIn()->stop();
        }
        if (away) {
            // Its login opens the boxes, as the admission does.
            seat->state().open();
            seat->signIn().open();
        }
        QStringList codes;
        QList<quint32> numbers;
        for (const Sent &s : ActivityRig::drain(seat, 2) + ActivityRig::drain(seat, 1)) {
            if (s.code != SignInStart && s.code != SignInReply && s.code != SignInStop)
                continue;
            codes << QString::number(s.code);
            numbers << s.number;
        }
        QCOMPARE(codes.join(QLatin1Char(' ')), received);
        // Of the running (or last) sign-in.
        for (quint32 number : qAsConst(numbers))
            QCOMPARE(number, quint32(r->s.seatHost.signInNumber()));
        signIn()->stop();
    }
};

QTEST_GUILESS_MAIN(tst_SignInModule)
#include "tst_SignInModule.moc"
