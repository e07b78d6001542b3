#include "ActivityRig.h"

#include "classroom/central/activities/ResponseOfResponder_VModel.h"

#include <QAbstractListModel>

using namespace WireConst;

// The responder: the first three ranks listed in order whatever order the notices come in, one
// activation per round, grades to the graded seat only, and the round records.
class tst_ResponderModule : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ActivityRig> r;
    ResponderModule *responder() { return &r->s.responder; }

    QStringList rows()
    {
        QStringList out;
        for (ResponseOfResponder_VModel *row : responder()->responses())
            out << QStringLiteral("%1:%2-%3:%4").arg(row->rank()).arg(row->row()).arg(row->column()).arg(row->timeSpan());
        return out;
    }

private slots:
    void cleanup() { r.reset(); }

    void firstThreeRanks()
    {
        r = std::make_unique<ActivityRig>(5);
        responder()->start();
        responder()->configContent(QStringLiteral(" Capital of France? "));
        responder()->activate(false);
        responder()->configContent(QStringLiteral("changed after activation"));
        QCOMPARE(responder()->content(), QStringLiteral("Capital of France?"));
        const qint64 activated = responder()->activateTime();
        QVERIFY(activated > 0);
        QCOMPARE(r->sentCodes(), (QList<quint32>{ResponderOpen, ResponderQuestion, ResponderActivate}));

        // Accepted in the order seats 3, 1, 5, 2, 4; the notices reach the tick out of order.
        const QList<QPair<int, int>> notices{{4, 5}, {0, 2}, {2, 1}, {3, 4}, {1, 3}};
        for (const auto &n : notices) {
            r->s.env.now += 10;
            r->queue(n.first, r->rankNotice(ResponderReply, n.second));
        }
        r->queue(2, r->rankNotice(ResponderReply, 6));
        QAbstractListModel *model = qvariant_cast<QAbstractListModel *>(responder()->responderResponse());
        QSignalSpy inserted(model, &QAbstractListModel::rowsInserted);
        r->tick();
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(r->tiles.at(2)->responderRank(), 1);
        QCOMPARE(r->tiles.at(4)->responderRank(), 5);
        QCOMPARE(rows(), (QStringList{QStringLiteral("1:1-3:30"), QStringLiteral("2:1-1:20"), QStringLiteral("3:1-2:50")}));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->data(model->index(0, 0), 3).toString(), QStringLiteral("S1-3"));

        // Grades reach only the graded seat, and only a seat with a rank.
        r->drainAll();
        responder()->grade(1, 3, true);
        responder()->grade(1, 9, true);
        const QList<Sent> graded = ActivityRig::drain(r->tiles.at(2));
        QCOMPARE(ActivityRig::codes(graded), QList<quint32>{ResponderGrade});
        QCOMPARE(graded.first().value, 1);
        QCOMPARE(r->sentCodes(0), QList<quint32>());
        responder()->responses().at(0)->setGrade(1);
        responder()->responses().at(1)->setGrade(0);

        // A second activation in the round does nothing; after the next round it works again.
        responder()->activate(true);
        QVERIFY(!responder()->isRandom());
        responder()->nextRound();
        QCOMPARE(r->sentCodes(), (QList<quint32>{VorelindFinish, ResponderOpen, ResponderQuestion}));
        QCOMPARE(responder()->responses().size(), 0);
        responder()->activate(true);
        QVERIFY(responder()->isRandom());

        TestDatabase &db = r->s.env.database;
        QCOMPARE(db.column(QStringLiteral("LogResponderActivitySubmit"), QStringLiteral("rank")), (QVariantList{1, 2, 3}));
        QCOMPARE(db.column(QStringLiteral("LogResponderActivitySubmit"), QStringLiteral("answerRight")),
                 (QVariantList{1, 0, -1}));
        QCOMPARE(db.column(QStringLiteral("LogResponderActivity"), QStringLiteral("activateTime")).first(),
                 QVariant(activated));
        QCOMPARE(db.column(QStringLiteral("LogResponderActivity"), QStringLiteral("content")).first(),
                 QVariant(QStringLiteral("Capital of France?")));
        responder()->stop();
        QCOMPARE(r->s.seatHost.vorelindKind(), int(KindNone));
    }

    // A round stopped before activation writes no submits and keeps activation time 0; a notice
    // of another activity number is not taken.
    void stoppedBeforeActivation()
    {
        r = std::make_unique<ActivityRig>(1);
        responder()->start();
        r->queue(0, r->rankNotice(ResponderReply, 1, quint32(r->s.seatHost.vorelindNumber()) + 1));
        r->tick();
        QCOMPARE(r->tiles.at(0)->responderRank(), -1);
        responder()->stop();
        TestDatabase &db = r->s.env.database;
        QCOMPARE(db.count(QStringLiteral("LogResponderActivitySubmit")), 0);
        QCOMPARE(db.column(QStringLiteral("LogResponderActivity"), QStringLiteral("activateTime")), QVariantList{0});
        QVERIFY(db.column(QStringLiteral("LogResponderActivity"), QStringLiteral("endTime")).first().toLongLong() > 0);
    }
};

QTEST_GUILESS_MAIN(tst_ResponderModule)
#include "tst_ResponderModule.moc"
