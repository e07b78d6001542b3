#include "ActivityRig.h"

#include "classroom/central/activities/CountdownRound.h"

using namespace WireConst;

// The countdown round the vote and the true/false question share, on the session's hand-moved
// clock: how a round ends (time up, auto-collect and its window, every online seat answered, the
// teacher), what the seats are told, the time it took, and the right answer's delayed publication.
class tst_CountdownRound : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        Fixture(int seatCount, int onlineCount)
            : rig(seatCount, onlineCount),
              runner(&rig.s.seatHost, &rig.s.roster),
              round(&runner, &rig.s.clock, &picture,
                    {KindTrueOrFalse, TrueOrFalseOpen, TrueOrFalseCollect, TrueOrFalseEnd},
                    [](const CentralSeat_VModel *seat) { return seat->trueOfFalseRank(); },
                    [this] { ++published; })
        {
            runner.setLog(&rig.s.env.log);
            for (CentralSeat_VModel *seat : qAsConst(rig.tiles))
                seat->setTrueOfFalseRank(-1);
        }

        void begin(int limitSeconds, bool autoCollect)
        {
            round.setLimit(0, limitSeconds);
            round.changeAutoCollect(autoCollect);
            round.open(1);
            round.begin([] {
                auto *c = new BasicCommand;
                c->head.type = TrueOrFalseBegin;
                return c;
            });
            rig.drainAll();
        }
        void advanceTo(qint64 ms) { rig.s.clock.advance(ms - rig.s.clock.now); }

        ActivityRig rig;
        ActivityRunner runner;
        QuestionPicture picture;
        CountdownRound round;
        int published = 0;
    };

private slots:
    // steps: "action@ms ..." in time order. answer: every online seat has a rank, then the
    // central's tick; late: the clock jumps to ms at once, the round's tick comes once, late.
    void ending_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("autoCollect");
        QTest::addColumn<int>("online");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<qint64>("runTo");
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<quint32>>("sent");
        QTest::addColumn<int>("consumed");
        QTest::addColumn<bool>("collected");
        QTest::addColumn<int>("remain");

        const QList<quint32> none;
        const QList<quint32> ended{TrueOrFalseEnd};
        const QList<quint32> collecting{TrueOrFalseCollect};
        const QList<quint32> collectedThenEnded{TrueOrFalseCollect, TrueOrFalseEnd};
        using S = CountdownRound::State;
        // The time left is shown in whole seconds: it reads 0, and the time is up, below 1 s.
        QTest::newRow("10 s, 1 s left: answering") << 10 << false << 2 << "" << qint64(9000) << int(S::Answering)
                                                   << none << -1 << false << 1;
        QTest::newRow("10 s, time up: ended") << 10 << false << 2 << "" << qint64(9200) << int(S::Ended) << ended
                                              << 10 << false << 0;
        QTest::newRow("10 s, the tick 1.5 s late: time up, ended")
            << 10 << false << 2 << "late@11500" << qint64(12000) << int(S::Ended) << ended << 10 << false << 0;
        QTest::newRow("10 s auto-collect, time up: collecting")
            << 10 << true << 2 << "" << qint64(11000) << int(S::Collecting) << collecting << -1 << true << 0;
        QTest::newRow("10 s auto-collect, window over: ended")
            << 10 << true << 2 << "" << qint64(11200) << int(S::Ended) << collectedThenEnded << 10 << true << 0;
        QTest::newRow("60 s, collected at 5 s, window over: ended")
            << 60 << false << 2 << "collect@5000" << qint64(7000) << int(S::Ended) << collectedThenEnded << 5 << true
            << 55;
        QTest::newRow("60 s, ended by the teacher at 5 s: the time left stands")
            << 60 << false << 2 << "end@5000" << qint64(8000) << int(S::Ended) << ended << 5 << false << 55;
        QTest::newRow("no limit, collected, the online seat answers: ended")
            << 0 << false << 1 << "collect@3000 answer@3500" << qint64(4000) << int(S::Ended) << collectedThenEnded
            << 3 << true << 0;
        QTest::newRow("no limit, collected, the online seat never answers: ended after the window")
            << 0 << false << 1 << "collect@3000" << qint64(5000) << int(S::Ended) << collectedThenEnded << 3 << true
            << 0;
        QTest::newRow("no limit, collected at 0 s, window over: ended")
            << 0 << false << 2 << "collect@0" << qint64(2200) << int(S::Ended) << collectedThenEnded << 0 << true << 0;
        QTest::newRow("no limit, every seat answered before the collect: answering")
            << 0 << false << 2 << "answer@1000" << qint64(5000) << int(S::Answering) << none << -1 << false << 0;
        QTest::newRow("no limit, ended by the teacher") << 0 << false << 2 << "end@7500" << qint64(7500)
                                                        << int(S::Ended) << ended << 7 << false << 0;
        QTest::newRow("no limit, collect after the end: refused")
            << 0 << false << 2 << "end@1000 collect@1500" << qint64(2000) << int(S::Ended) << ended << 1 << false << 0;
    }

    void ending()
    {
        QFETCH(int, limit);
        QFETCH(bool, autoCollect);
        QFETCH(int, online);
        QFETCH(QString, steps);
        QFETCH(qint64, runTo);

        Fixture f(2, online);
        f.begin(limit, autoCollect);
        QCOMPARE(f.round.timeOfRemain(), limit);
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList part = step.split(QLatin1Char('@'));
            if (part.at(0) == QLatin1String("late")) {
                f.rig.s.clock.advanceLate(part.at(1).toLongLong() - f.rig.s.clock.now);
                continue;
            }
            f.advanceTo(part.at(1).toLongLong());
            if (part.at(0) == QLatin1String("collect")) {
                f.round.collect();
            } else if (part.at(0) == QLatin1String("end")) {
                f.round.end();
            } else {
                for (int i = 0; i < f.rig.tiles.size(); ++i) {
                    if (f.rig.tiles.at(i)->online())
                        f.rig.tiles.at(i)->setTrueOfFalseRank(i + 1);
                }
                f.round.tick();
            }
        }
        f.advanceTo(runTo);

        QTEST(f.round.state(), "state");
        QTEST(f.rig.sentCodes(), "sent");
        QTEST(f.round.timeOfConsume(), "consumed");
        QTEST(f.round.collected(), "collected");
        QTEST(f.round.timeOfRemain(), "remain");
    }

    // Changes of the right answer go out once, 200 ms after the last; the end and moving on send
    // a pending one first, and a finished round sends none.
    void publication()
    {
        Fixture f(1, 1);
        f.begin(0, false);
        f.round.schedulePublication();
        QCOMPARE(f.published, 0);  // only an ended round publishes
        f.advanceTo(300);
        QCOMPARE(f.published, 0);
        // A change still pending when the round ends goes out with the end.
        f.round.schedulePublication();
        f.advanceTo(350);
        f.round.end();
        QCOMPARE(f.published, 1);
        f.round.schedulePublication();
        f.advanceTo(400);
        f.round.schedulePublication();
        f.advanceTo(599);
        QCOMPARE(f.published, 1);
        f.advanceTo(600);
        QCOMPARE(f.published, 2);

        f.round.schedulePublication();
        f.round.flushPublication();
        QCOMPARE(f.published, 3);
        f.advanceTo(1000);
        QCOMPARE(f.published, 3);

        f.round.schedulePublication();
        f.round.finish();
        f.advanceTo(2000);
        QCOMPARE(f.published, 3);
        QCOMPARE(f.rig.s.seatHost.vorelindKind(), int(KindNone));
    }
};

QTEST_GUILESS_MAIN(tst_CountdownRound)
#include "tst_CountdownRound.moc"
