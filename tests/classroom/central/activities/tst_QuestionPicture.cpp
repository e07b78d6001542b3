#include "ActivityRig.h"

#include "classroom/central/distribution/DistributeFile_VModel.h"
#include "classroom/central/distribution/FileDistributeHelper.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace WireConst;

// The question activities hand their picture to the seats through the session's distribution
// driver: the opening command names the picture, the round announces it (51 stage 1, 52), the
// question's start moves the round to compensation (51 stage 3), the round's end ends it (51
// stage 0 before 70), and a later round announces the same picture again and moves on at once.
class tst_QuestionPicture : public QObject
{
    Q_OBJECT

    struct Activity
    {
        std::function<void(ActivityRig &, const QString &)> open;
        std::function<void(ActivityRig &)> start;
        std::function<void(ActivityRig &)> next;
        std::function<void(ActivityRig &)> close;
        std::function<DistributeFile_VModel *(ActivityRig &)> file;
        quint32 openCode;
        quint32 startCode;
        quint32 finishKind;
    };

    static Activity activity(const QString &name)
    {
        if (name == QLatin1String("vote"))
            return {[](ActivityRig &r, const QString &p) { r.s.vote.init(p); },
                    [](ActivityRig &r) { r.s.vote.begin(); },
                    [](ActivityRig &r) {
                        r.s.vote.end();
                        r.s.vote.nextRound();
                    },
                    [](ActivityRig &r) { r.s.vote.release(); },
                    [](ActivityRig &r) { return r.s.vote.distributeFile(); },
                    VoteOpen, VoteBegin, KindVote};
        if (name == QLatin1String("true/false"))
            return {[](ActivityRig &r, const QString &p) { r.s.trueOrFalse.init(p); },
                    [](ActivityRig &r) { r.s.trueOrFalse.begin(); },
                    [](ActivityRig &r) {
                        r.s.trueOrFalse.end();
                        r.s.trueOrFalse.nextRound();
                    },
                    [](ActivityRig &r) { r.s.trueOrFalse.release(); },
                    [](ActivityRig &r) { return r.s.trueOrFalse.distributeFile(); },
                    TrueOrFalseOpen, TrueOrFalseBegin, KindTrueOrFalse};
        return {[](ActivityRig &r, const QString &p) { r.s.responder.start(p); },
                [](ActivityRig &r) { r.s.responder.activate(false); },
                [](ActivityRig &r) { r.s.responder.nextRound(); },
                [](ActivityRig &r) { r.s.responder.stop(); },
                [](ActivityRig &r) { return r.s.responder.distributeFile(); },
                ResponderOpen, ResponderActivate, KindResponder};
    }

    // The distribution commands and the activity's opening, start and finish, in sending order.
    static QStringList relevant(ActivityRig &r, const Activity &a)
    {
        QStringList out;
        for (const Sent &s : ActivityRig::drain(r.tiles.at(0))) {
            if (s.code == a.openCode)
                out << QStringLiteral("open %1").arg(s.pictureId != 0);
            else if (s.code == a.startCode)
                out << QStringLiteral("start");
            else if (s.code == VorelindFinish && s.value == qint64(a.finishKind))
                out << QStringLiteral("finish");
            else if (s.code == DistributeStage || s.code == DistributeAttribute)
                out << QString::number(s.code);
        }
        return out;
    }

private slots:
    void pictureRounds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("vote") << "vote";
        QTest::newRow("true/false") << "true/false";
        QTest::newRow("responder") << "responder";
    }
    void pictureRounds()
    {
        QFETCH(QString, name);
        const Activity a = activity(name);
        ActivityRig r(2);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Whiteboard_2026.png"));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(path));

        a.open(r, path);
        DistributeFile_VModel *file = a.file(r);
        QVERIFY(file);
        QVERIFY(file->hashReady());
        QVERIFY(file->identity() != 0);
        QCOMPARE(r.s.sender.stage(), 1);
        QVERIFY(!r.s.sender.checkToFinish());
        QCOMPARE(relevant(r, a), (QStringList{QStringLiteral("open 1"), QStringLiteral("51"), QStringLiteral("52")}));

        a.start(r);
        QCOMPARE(r.s.sender.stage(), 3);
        QCOMPARE(relevant(r, a), (QStringList{QStringLiteral("start"), QStringLiteral("51")}));

        // The next round: the round ends (stage 0 before the finish), the picture is announced
        // again under the new activity number and goes straight to compensation.
        a.next(r);
        QCOMPARE(r.s.sender.stage(), 3);
        QCOMPARE(a.file(r), file);
        QCOMPARE(relevant(r, a), (QStringList{QStringLiteral("51"), QStringLiteral("finish"), QStringLiteral("open 1"),
                                              QStringLiteral("51"), QStringLiteral("52"), QStringLiteral("51")}));
        QCOMPARE(r.s.sender.sessionId(), uint(r.s.seatHost.vorelindNumber()));

        a.close(r);
        QCOMPARE(r.s.sender.stage(), 0);
        QVERIFY(!a.file(r));
        QCOMPARE(relevant(r, a), (QStringList{QStringLiteral("51"), QStringLiteral("finish")}));
    }

    // A picture that cannot be read: the question runs without one and nothing is distributed.
    void unreadablePicture()
    {
        ActivityRig r(1);
        const Activity a = activity(QStringLiteral("vote"));
        QTemporaryDir dir;
        a.open(r, dir.filePath(QStringLiteral("missing.png")));
        QVERIFY(!a.file(r));
        QCOMPARE(r.s.sender.stage(), 0);
        QCOMPARE(relevant(r, a), QStringList{QStringLiteral("open 0")});
        a.close(r);
    }
};

QTEST_GUILESS_MAIN(tst_QuestionPicture)
#include "tst_QuestionPicture.moc"
