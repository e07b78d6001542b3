#include "ActivityRig.h"

#include "core/DbSession.h"
#include "core/VoteOption_VModel.h"
#include "history/TemplateItem.h"
#include "history/TemplateVote.h"
#include "history/TemplateVoteOption.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace WireConst;

namespace {

QList<int> counts(const VoteModule &vote)
{
    QList<int> out;
    for (VoteOption_VModel *o : vote.resultOptionList())
        out << o->count();
    return out;
}

QList<bool> marks(const VoteModule &vote)
{
    QList<bool> out;
    for (VoteOption_VModel *o : vote.resultOptionList())
        out << o->isRight();
    return out;
}

} // namespace

// The vote controller's rounds on fake timers: the countdown and the collecting window, the end
// when every online seat answered, the delayed publication of the right options, the counting
// of answers and the records of a round.
class tst_VoteModule : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ActivityRig> r;
    VoteModule *vote() { return &r->s.vote; }

    // A configured four-option vote, begun, with the opening commands read away.
    void begun(int limitSeconds, bool autoCollect)
    {
        vote()->init();
        vote()->changeTopic(QStringLiteral("  Which?  "));
        for (int i = 0; i < 4; ++i)
            vote()->configOptionList().at(i)->setContent(QStringLiteral("opt%1").arg(i));
        vote()->changeMinutes(limitSeconds / 60);
        vote()->changeSeconds(limitSeconds % 60);
        vote()->changeAutoCollect(autoCollect);
        vote()->begin();
        r->drainAll();
    }

private slots:
    void cleanup() { r.reset(); }

    // Opening claims kind 2 and sends 91 with the session's entry number and round 1; begin sends
    // the question (with the limits of single choice) and the start with the host clock.
    void openAndBegin()
    {
        r = std::make_unique<ActivityRig>(2);
        const int entry = r->s.env.log.number();
        vote()->init();
        QVERIFY(vote()->inited());
        QCOMPARE(r->s.seatHost.vorelindKind(), int(KindVote));
        QCOMPARE(vote()->resultMaxCount(), 10);
        vote()->changeTopic(QStringLiteral(" Lunch? "));
        vote()->changeOptionCount(3);
        vote()->configOptionList().at(2)->setContent(QStringLiteral("soup"));
        vote()->begin();
        const QList<Sent> sent = ActivityRig::drain(r->tiles.at(1));
        QCOMPARE(ActivityRig::codes(sent), (QList<quint32>{VoteOpen, VoteContent, VoteBegin}));
        QCOMPARE(sent.at(0).recordNumber, quint32(entry));
        QCOMPARE(sent.at(0).round, 1u);
        QCOMPARE(sent.at(1).text, QStringLiteral("Lunch?"));
        QCOMPARE(sent.at(1).optionTexts, (QStringList{QString(), QString(), QStringLiteral("soup")}));
        QCOMPARE(sent.at(1).minCount, 1u);
        QCOMPARE(sent.at(1).maxCount, 1u);
        QCOMPARE(sent.at(1).seconds, 60u);
        QCOMPARE(sent.at(2).value, r->s.env.now.load());
        for (const Sent &s : sent)
            QCOMPARE(s.number, quint32(r->s.seatHost.vorelindNumber()));
        // A second vote, or any other activity, cannot open while this one runs.
        r->s.trueOrFalse.init();
        QVERIFY(!r->s.trueOrFalse.inited());
    }

    void collectWindow_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("autoCollect");
        QTest::addColumn<int>("collectAt");   // teacher collects then (-1: never)
        QTest::addColumn<int>("notBefore");   // still answering just before this
        QTest::addColumn<int>("endedBy");
        QTest::addColumn<QList<quint32>>("codes");
        QTest::addColumn<int>("consume");
        QTest::addColumn<bool>("collected");
        QTest::newRow("no limit: 2 s after collecting") << 0 << false << 5000 << 7000 << 7000
                                                       << QList<quint32>{VoteCollect, VoteEnd} << 5 << true;
        QTest::newRow("60 s, ends at 0") << 60 << false << -1 << 59000 << 60000 << QList<quint32>{VoteEnd} << 60
                                         << false;
        QTest::newRow("60 s, collects at 0") << 60 << true << -1 << 61000 << 62000
                                             << QList<quint32>{VoteCollect, VoteEnd} << 60 << true;
        QTest::newRow("60 s, collected at 10 s") << 60 << false << 10000 << 12000 << 12000
                                                 << QList<quint32>{VoteCollect, VoteEnd} << 10 << true;
    }

    // The round ends by itself only through the countdown or the 2 s collecting window.
    void collectWindow()
    {
        QFETCH(int, limit);
        QFETCH(bool, autoCollect);
        QFETCH(int, collectAt);
        QFETCH(int, notBefore);
        QFETCH(int, endedBy);
        QFETCH(QList<quint32>, codes);
        QFETCH(int, consume);
        QFETCH(bool, collected);
        r = std::make_unique<ActivityRig>(1);
        begun(limit, autoCollect);
        if (collectAt >= 0) {
            r->s.clock.advance(collectAt);
            vote()->collect();
            QCOMPARE(vote()->state(), int(VoteModule::Collecting));
        }
        r->s.clock.advance(notBefore - 1 - r->s.clock.now);
        QVERIFY(vote()->state() != VoteModule::Ended);
        r->s.clock.advance(endedBy - r->s.clock.now);
        QCOMPARE(vote()->state(), int(VoteModule::Ended));
        QCOMPARE(r->sentCodes(), codes);
        QCOMPARE(vote()->timeOfConsume(), consume);
        // Nothing more happens, however long the teacher waits.
        r->s.clock.advance(600000);
        QCOMPARE(r->sentCodes(), QList<quint32>());

        vote()->release();
        QCOMPARE(r->s.env.database.column(QStringLiteral("LogVoteActivity"), QStringLiteral("costSeconds")),
                 QVariantList{consume});
        QCOMPARE(r->s.env.database.column(QStringLiteral("LogVoteActivity"), QStringLiteral("collected")),
                 QVariantList{collected ? 1 : 0});
    }

    void allAnswered_data()
    {
        QTest::addColumn<int>("online");
        QTest::addColumn<int>("answering");
        QTest::addColumn<bool>("endsAtTick");
        QTest::newRow("both online seats answered") << 2 << 2 << true;
        QTest::newRow("one of two still out") << 2 << 1 << false;
        QTest::newRow("no seat online") << 0 << 0 << true;
    }

    // While collecting, the tick ends the round as soon as every online seat has a rank; offline
    // seats are not waited for.
    void allAnswered()
    {
        QFETCH(int, online);
        QFETCH(int, answering);
        QFETCH(bool, endsAtTick);
        r = std::make_unique<ActivityRig>(3, online);
        begun(0, false);
        for (int i = 0; i < answering; ++i)
            r->voteAnswer(i, {quint8(i)}, i + 1);
        r->tick();
        QCOMPARE(vote()->state(), int(VoteModule::Voting));  // only a collecting round ends early
        vote()->collect();
        r->s.clock.advance(20);
        r->tick();
        QCOMPARE(vote()->state(), endsAtTick ? int(VoteModule::Ended) : int(VoteModule::Collecting));
        r->s.clock.advance(2200);
        QCOMPARE(vote()->state(), int(VoteModule::Ended));
    }

    // Duplicate and out-of-range indexes count once or not at all; a seat's second answer and an
    // answer the link accepted for a finished round change nothing.
    void answersCountOnce()
    {
        r = std::make_unique<ActivityRig>(3);
        begun(0, false);
        const quint32 number = quint32(r->s.seatHost.vorelindNumber());
        r->voteAnswer(0, {1, 1, 7, 1, 2, 200}, 1);
        r->voteAnswer(0, {0}, 5);
        r->voteAnswer(1, {3}, 2, number + 1);
        r->voteAnswer(2, {}, 0);
        r->tick();
        QCOMPARE(counts(*vote()), (QList<int>{0, 1, 1, 0}));
        QCOMPARE(r->tiles.at(0)->choices(), (QList<int>{1, 2}));
        QCOMPARE(r->tiles.at(0)->voteRank(), 1);
        QCOMPARE(r->tiles.at(1)->voteRank(), -1);
        QCOMPARE(r->tiles.at(2)->voteRank(), 0);
        vote()->end();
        vote()->release();
        // Only the ranked seat is a submit: options 1 and 2 are bits 30 and 29.
        TestDatabase &db = r->s.env.database;
        QCOMPARE(db.column(QStringLiteral("LogVoteActivitySubmit"), QStringLiteral("choiceBuffer")),
                 QVariantList{int(0x60000000)});
        QCOMPARE(db.column(QStringLiteral("LogVoteActivityOption"), QStringLiteral("choiceCount")),
                 (QVariantList{0, 1, 1, 0}));
        QVERIFY(db.column(QStringLiteral("LogVoteActivity"), QStringLiteral("batch")).first().toLongLong() != 0);
    }

    void marking_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<int>("maxIndex");
        QTest::addColumn<QList<int>>("clicks");  // option + 1 marks, -(option + 1) unmarks
        QTest::addColumn<QList<bool>>("marks");
        QTest::addColumn<std::vector<quint8>>("published");
        QTest::newRow("single: the last mark wins") << false << 0 << QList<int>{1, 3}
                                                    << QList<bool>{false, false, true, false}
                                                    << std::vector<quint8>{2};
        QTest::newRow("multi of 2: a third mark drops the lowest") << true << 0 << QList<int>{2, 1, 4}
                                                                   << QList<bool>{false, true, false, true}
                                                                   << std::vector<quint8>{1, 3};
        QTest::newRow("unmarking the only mark") << false << 0 << QList<int>{2, -2}
                                                 << QList<bool>{false, false, false, false}
                                                 << std::vector<quint8>{};
    }

    // Marks made within 200 ms of each other give one publication, 200 ms after the last one.
    void marking()
    {
        QFETCH(bool, multi);
        QFETCH(int, maxIndex);
        QFETCH(QList<int>, clicks);
        QFETCH(QList<bool>, marks);
        QFETCH(std::vector<quint8>, published);
        r = std::make_unique<ActivityRig>(1);
        vote()->init();
        vote()->changeMultiChoice(multi);
        vote()->changeMaxChoice(maxIndex);
        vote()->begin();
        vote()->end();
        r->drainAll();
        for (int c : clicks) {
            vote()->changeResultRight(qAbs(c) - 1, c > 0);
            r->s.clock.advance(150);
        }
        QCOMPARE(::marks(*vote()), marks);
        QCOMPARE(r->sentCodes(), QList<quint32>());
        r->s.clock.advance(49);
        QCOMPARE(r->sentCodes(), QList<quint32>());
        r->s.clock.advance(1);
        const QList<Sent> sent = ActivityRig::drain(r->tiles.at(0));
        QCOMPARE(ActivityRig::codes(sent), QList<quint32>{VoteRight});
        QCOMPARE(sent.first().options, published);
    }

    // A publication still pending when the teacher moves on goes out first, in the round it
    // belongs to.
    void pendingPublicationIsFlushed()
    {
        r = std::make_unique<ActivityRig>(1);
        vote()->init();
        vote()->begin();
        vote()->end();
        r->drainAll();
        vote()->changeResultRight(1, true);
        r->s.clock.advance(100);
        const quint32 number = quint32(r->s.seatHost.vorelindNumber());
        vote()->nextRound();
        const QList<Sent> sent = ActivityRig::drain(r->tiles.at(0));
        QCOMPARE(ActivityRig::codes(sent), (QList<quint32>{VoteRight, VorelindFinish, VoteOpen, VoteContent}));
        QCOMPARE(sent.at(0).number, number);
        QCOMPARE(sent.at(0).options, std::vector<quint8>{1});
        QCOMPARE(sent.at(2).round, 2u);
        QCOMPARE(sent.at(2).number, number + 1);
        r->s.clock.advance(1000);
        QCOMPARE(r->sentCodes(), QList<quint32>());
        QCOMPARE(r->s.env.database.column(QStringLiteral("LogVoteActivityOption"), QStringLiteral("isRight")),
                 (QVariantList{0, 1, 0, 0}));
    }

    // A round whose records cannot be written is rolled back whole and the teacher is told; the
    // next round records normally.
    void failedWriteIsRolledBack()
    {
        r = std::make_unique<ActivityRig>(1);
        QSignalSpy told(&r->notice, &Notice_Floating::notify);
        begun(0, false);
        r->voteAnswer(0, {0}, 1);
        r->tick();
        vote()->end();
        TestDatabase &db = r->s.env.database;
        QVERIFY(db.exec(QStringLiteral("alter table LogVoteActivitySubmit rename to Hidden")));
        vote()->nextRound();
        QCOMPARE(told.count(), 1);
        QCOMPARE(db.count(QStringLiteral("LogVoteActivityOption")), 0);
        QCOMPARE(db.column(QStringLiteral("LogVoteActivity"), QStringLiteral("endTime")).first().toLongLong(), 0);
        QVERIFY(db.exec(QStringLiteral("alter table Hidden rename to LogVoteActivitySubmit")));
        vote()->release();
        QCOMPARE(told.count(), 1);
        QCOMPARE(db.count(QStringLiteral("LogVoteActivity")), 2);
        QCOMPARE(db.count(QStringLiteral("LogVoteActivityOption")), 4);
    }

    // A template gives the topic, the options in their stored order, the limits in the index
    // fields and a fresh copy of its picture; without a readable picture the vote runs without.
    void loadTemplate()
    {
        r = std::make_unique<ActivityRig>(1);
        QTemporaryDir folders;
        const QString templates = folders.filePath(QStringLiteral("ActivityTemplates"));
        const QString pictures = folders.filePath(QStringLiteral("ActivityPictures"));
        QDir().mkpath(templates);
        QDir().mkpath(pictures);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(templates + QStringLiteral("/TemplateImage1.png")));
        vote()->runner().setPictureFolders(templates, pictures);

        DbSession session(r->s.env.database.db);
        TemplateItem item;
        item.setTitle(QStringLiteral("Colour?"));
        item.setImageName(QStringLiteral("TemplateImage1.png"));
        item.setType(3);
        qlonglong id = 0;
        QVERIFY(session.insert(item, &id));
        TemplateVote limits;
        limits.setTemplateId(id);
        limits.setOptionCount(3);
        limits.setMinAnswerCount(2);
        limits.setMaxAnswerCount(3);
        QVERIFY(session.insert(limits, nullptr));
        for (int i : {2, 0, 1, 3}) {
            TemplateVoteOption option;
            option.setTemplateId(id);
            option.setChoiceIndex(i);
            option.setContent(QStringLiteral("c%1").arg(i));
            QVERIFY(session.insert(option, nullptr));
        }

        vote()->loadTemplate(id);
        QCOMPARE(vote()->configTopic(), QStringLiteral("Colour?"));
        QCOMPARE(vote()->configOptionCount(), 3);
        QStringList texts;
        for (VoteOption_VModel *o : vote()->configOptionList())
            texts << o->content();
        QCOMPARE(texts, (QStringList{QStringLiteral("c0"), QStringLiteral("c1"), QStringLiteral("c2")}));
        QVERIFY(!vote()->configMultiChoice());
        QCOMPARE(vote()->configMinChoiceIndex(), 1);
        QCOMPARE(vote()->configMaxChoiceIndex(), 1);
        QVERIFY(vote()->picturePath().startsWith(pictures + QStringLiteral("/TemplateImage")));
        QCOMPARE(QImage(vote()->picturePath()).pixel(0, 0), picture.pixel(0, 0));
        vote()->changeMultiChoice(true);
        vote()->begin();
        const QList<Sent> sent = ActivityRig::drain(r->tiles.at(0));
        const QList<quint32> codes = ActivityRig::codes(sent);
        // The picture goes with the round: the opening names it, the distribution announces it
        // (stage 1 and its attributes) and moves on to compensation once the vote begins.
        QVERIFY(vote()->distributeFile());
        QCOMPARE(sent.at(0).pictureId, vote()->distributeFile()->identity());
        QVERIFY(sent.at(0).pictureId != 0);
        QCOMPARE(codes, (QList<quint32>{WireConst::VoteOpen, WireConst::DistributeStage, WireConst::DistributeAttribute,
                                        WireConst::VoteContent, WireConst::VoteBegin, WireConst::DistributeStage}));
        QCOMPARE(r->s.sender.stage(), 3);
        QCOMPARE(vote()->distributeCount(), 1);
        const Sent &content = sent.at(codes.indexOf(WireConst::VoteContent));
        QCOMPARE(content.minCount, 2u);
        QCOMPARE(content.maxCount, 3u);
        vote()->release();
        QVERIFY(vote()->picturePath().isEmpty());
        QVERIFY(!vote()->distributeFile());
        QCOMPARE(r->s.sender.stage(), 0);
        QCOMPARE(ActivityRig::codes(ActivityRig::drain(r->tiles.at(0))),
                 (QList<quint32>{WireConst::DistributeStage, WireConst::VorelindFinish}));

        // The picture cannot be copied (the pictures folder is a file): the vote runs without it.
        const QString blocked = folders.filePath(QStringLiteral("blocked"));
        QFile block(blocked);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        vote()->runner().setPictureFolders(templates, blocked);
        vote()->loadTemplate(id);
        QVERIFY(vote()->inited());
        QVERIFY(vote()->picturePath().isEmpty());
        vote()->release();

        // An unknown template opens an empty vote without options.
        vote()->loadTemplate(id + 100);
        QCOMPARE(vote()->configTopic(), QString());
        QCOMPARE(vote()->configOptionCount(), 0);
        QCOMPARE(vote()->configMinChoiceIndex(), -1);
        QCOMPARE(vote()->configMaxChoiceIndex(), -2);
    }
};

QTEST_GUILESS_MAIN(tst_VoteModule)
#include "tst_VoteModule.moc"
