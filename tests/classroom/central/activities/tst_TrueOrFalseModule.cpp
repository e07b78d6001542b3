#include "ActivityRig.h"

using namespace WireConst;

// The true/false controller: the statement sent at each change, the answers counted once, the
// countdown and collecting window on fake timers, the delayed right answer and the round records.
class tst_TrueOrFalseModule : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ActivityRig> r;
    TrueOrFalseModule *tf() { return &r->s.trueOrFalse; }

    void answer(int seat, int value, int rank)
    {
        const quint32 number = quint32(r->s.seatHost.vorelindNumber());
        auto *a = r->rankNotice(TrueOrFalseAnswer, value, number);
        r->queue(seat, a);
        r->queue(seat, r->rankNotice(TrueOrFalseReply, rank, number));
    }

private slots:
    void cleanup() { r.reset(); }

    // Each change of the statement before the start goes out; after the start none is taken.
    void statementAndBegin()
    {
        r = std::make_unique<ActivityRig>(1);
        tf()->init();
        QCOMPARE(r->s.seatHost.vorelindKind(), int(KindTrueOrFalse));
        for (const char *text : {"a", " b ", "c"})
            tf()->changeContent(QString::fromLatin1(text));
        tf()->changeSeconds(30);
        tf()->begin();
        tf()->changeContent(QStringLiteral("late"));
        const QList<Sent> sent = ActivityRig::drain(r->tiles.at(0));
        QCOMPARE(ActivityRig::codes(sent), (QList<quint32>{TrueOrFalseOpen, TrueOrFalseQuestion, TrueOrFalseQuestion,
                                                           TrueOrFalseQuestion, TrueOrFalseBegin}));
        QCOMPARE(sent.at(2).text, QStringLiteral("b"));
        QCOMPARE(sent.at(4).seconds, 90u);
        QCOMPARE(sent.at(4).value, tf()->activateTime());
        QCOMPARE(tf()->content(), QStringLiteral("c"));
    }

    // A 10 s question with automatic collecting: 116 when the time is up, 117 two seconds later;
    // answers count once per seat, and any value but 0 and 1 is kept but not counted.
    void roundOnFakeTimers()
    {
        r = std::make_unique<ActivityRig>(4);
        tf()->init();
        tf()->changeContent(QStringLiteral("The sky is green"));
        tf()->changeMinutes(0);
        tf()->changeSeconds(10);
        tf()->changeAutoCollect(true);
        tf()->begin();
        r->drainAll();
        answer(0, 1, 1);
        answer(0, 0, 9);
        answer(1, 0, 2);
        answer(2, 7, 3);
        r->tick();
        QCOMPARE(tf()->resultTrueCount(), 1);
        QCOMPARE(tf()->resultFalseCount(), 1);
        QCOMPARE(r->tiles.at(0)->trueOfFalseRank(), 1);
        QCOMPARE(r->tiles.at(2)->trueOfFalseResult(), 7);
        r->s.clock.advance(9000);
        QCOMPARE(r->sentCodes(), QList<quint32>());
        r->s.clock.advance(1000);
        QCOMPARE(tf()->state(), int(TrueOrFalseModule::Collecting));
        r->s.clock.advance(2200);
        QCOMPARE(tf()->state(), int(TrueOrFalseModule::Ended));
        QCOMPARE(r->sentCodes(), (QList<quint32>{TrueOrFalseCollect, TrueOrFalseEnd}));
        QCOMPARE(tf()->timeOfConsume(), 10);

        // Right answer true, then false, within 200 ms: one 118 with false.
        tf()->changeResultRight(1);
        r->s.clock.advance(100);
        tf()->changeResultRight(0);
        tf()->changeResultSelected(1);
        r->s.clock.advance(199);
        QCOMPARE(r->sentCodes(), QList<quint32>());
        r->s.clock.advance(1);
        const QList<Sent> right = ActivityRig::drain(r->tiles.at(0));
        QCOMPARE(ActivityRig::codes(right), QList<quint32>{TrueOrFalseRight});
        QCOMPARE(right.first().value, 0);

        tf()->nextRound();
        QCOMPARE(r->sentCodes(), (QList<quint32>{VorelindFinish, TrueOrFalseOpen, TrueOrFalseQuestion}));
        TestDatabase &db = r->s.env.database;
        QCOMPARE(db.column(QStringLiteral("LogTrueOrFalseActivitySubmit"), QStringLiteral("choice")),
                 (QVariantList{1, 0, 7}));
        QCOMPARE(db.column(QStringLiteral("LogTrueOrFalseActivitySubmit"), QStringLiteral("rank")),
                 (QVariantList{1, 2, 3}));
        QCOMPARE(db.column(QStringLiteral("LogTrueOrFalseActivity"), QStringLiteral("answer")).first(), QVariant(0));
        QCOMPARE(db.column(QStringLiteral("LogTrueOrFalseActivity"), QStringLiteral("trueChoiceCount")).first(),
                 QVariant(1));
        QCOMPARE(db.column(QStringLiteral("LogTrueOrFalseActivity"), QStringLiteral("content")).first(),
                 QVariant(QStringLiteral("The sky is green")));
        QCOMPARE(r->tiles.at(0)->trueOfFalseResult(), -1);
        QCOMPARE(tf()->round(), 2);

        // Released before its start: no submits, the counts the module still holds.
        tf()->release();
        QCOMPARE(db.count(QStringLiteral("LogTrueOrFalseActivitySubmit")), 3);
        QCOMPARE(db.column(QStringLiteral("LogTrueOrFalseActivity"), QStringLiteral("round")), (QVariantList{1, 2}));
        QCOMPARE(r->s.seatHost.vorelindKind(), int(KindNone));
    }

    // While collecting, the tick ends the round once every online seat has a rank.
    void endsWhenAllAnswered()
    {
        r = std::make_unique<ActivityRig>(2, 1);
        tf()->init();
        tf()->changeMinutes(0);
        tf()->begin();
        tf()->collect();
        r->tick();
        QCOMPARE(tf()->state(), int(TrueOrFalseModule::Collecting));
        answer(0, 1, 1);
        r->tick();
        QCOMPARE(tf()->state(), int(TrueOrFalseModule::Ended));
    }
};

QTEST_GUILESS_MAIN(tst_TrueOrFalseModule)
#include "tst_TrueOrFalseModule.moc"
