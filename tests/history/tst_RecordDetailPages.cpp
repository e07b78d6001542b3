#include "RecordsFixture.h"
#include "TestStore.h"

#include "core/MenuArgPart.h"
#include "history/RecordBegin_SubPageVModel.h"
#include "history/RecordSignInActivity_SubPageVModel.h"
#include "history/RecordVoteActivity_SubPageVModel.h"
#include "history/RecordVote_SubPageVModel.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The detail pages read the entry the argument part names, in the seeded history.
class tst_RecordDetailPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<RecordsFixture> m_fixture;
    MenuArgPart m_menuArg{nullptr};

    void open(qint64 identity, qint64 batch, int number)
    {
        m_menuArg.setLogIdentity(identity);
        m_menuArg.setLogBatch(batch);
        m_menuArg.setLogNumber(number);
    }
    template<typename T>
    std::unique_ptr<T> page()
    {
        auto vm = std::make_unique<T>();
        vm->setMenuArg(&m_menuArg);
        return vm;
    }

private slots:
    void initTestCase()
    {
        m_store = std::make_unique<TestStore>(QList<BaseDBModel *>{});
        m_fixture = std::make_unique<RecordsFixture>(*m_store);
        m_fixture->seed();
        // Run 16 of batch 1: submits stored out of rank order, another batch's member on the same
        // seat, and a picture name that climbs out of its folder.
        RecordsFixture::insert("LogVoteActivitySubmit", {{"identity", RecordsFixture::Identity1}, {"batch", 1},
                                                          {"number", 16}, {"rank", 0}, {"row", 1}, {"column", 3},
                                                          {"choiceBuffer", int(0xA0000000u)}});
        RecordsFixture::insert("LogItem", {{"identity", RecordsFixture::Identity1}, {"batch", 9}, {"number", 16},
                                           {"logType", 7}, {"fileExist", true}, {"fileName", "../../kestranel.db"}});
    }

    void voteActivity()
    {
        open(RecordsFixture::Identity1, 1, 8);
        auto vm = page<RecordVoteActivity_SubPageVModel>();
        QSignalSpy image(vm.get(), &RecordVoteActivity_SubPageVModel::imagePathChanged);
        vm->componentLoad();
        QCOMPARE(vm->logVoteActivity()->topic(), QStringLiteral("投票题"));
        QCOMPARE(vm->voteOptions().size(), 3);
        QCOMPARE(vm->voteSubmits().size(), 2);
        QCOMPARE(vm->imagePath(), QDir::cleanPath(RecordsFixture::pictures() + "/shared.png"));
        QCOMPARE(image.count(), 1);
        QCOMPARE(vm->findName(1, 2), QStringLiteral("学生2"));
        QCOMPARE(vm->findName(9, 9), QString());
        vm->componentLoad(); // loaded once only
        QCOMPARE(vm->voteSubmits().size(), 2);
    }

    void submitsByRankAndNoPictureOutsideItsFolder()
    {
        open(RecordsFixture::Identity1, 1, 16);
        auto vm = page<RecordVoteActivity_SubPageVModel>();
        vm->componentLoad();
        QStringList ranks;
        for (const LogVoteActivitySubmit *s : vm->voteSubmitsList())
            ranks << QString::number(s->rank());
        QCOMPARE(ranks, (QStringList{"0", "1", "2"}));
        QCOMPARE(vm->imagePath(), QString());
        open(RecordsFixture::Identity1, 9, 16);
        auto outside = page<RecordVoteActivity_SubPageVModel>();
        outside->componentLoad();
        QCOMPARE(outside->imagePath(), QString());
    }

    void convertChoice_data()
    {
        QTest::addColumn<quint32>("buffer");
        QTest::addColumn<QString>("letters");
        QTest::newRow("none") << 0u << "";
        QTest::newRow("bit 31") << 0x80000000u << "A";
        QTest::newRow("bits 31 and 29") << 0xA0000000u << "A,C";
        QTest::newRow("bit 22 is J") << (1u << 22) << "J";
        QTest::newRow("bit 21 ignored") << (1u << 21) << "";
    }
    void convertChoice()
    {
        QFETCH(quint32, buffer);
        QFETCH(QString, letters);
        RecordVoteActivity_SubPageVModel vm;
        QCOMPARE(vm.convertChoice(int(buffer)), letters);
    }

    void seatVoteWithItsPicture()
    {
        open(RecordsFixture::Identity2, 2, 8);
        auto vm = page<RecordVote_SubPageVModel>();
        vm->componentLoad();
        QCOMPARE(vm->imagePath(), QDir::cleanPath(RecordsFixture::receive() + "/Vote/seat-vote.png"));
        QCOMPARE(vm->voteOptions().size(), 3);
    }

    void begin_data()
    {
        QTest::addColumn<qint64>("identity");
        QTest::addColumn<qint64>("batch");
        QTest::addColumn<QString>("team");
        QTest::addColumn<int>("loginSignals");
        QTest::addColumn<QString>("loginName");
        QTest::newRow("central: no member looked up") << RecordsFixture::Identity1 << qint64(1) << "一班" << 0 << "";
        QTest::newRow("seat: its seat's member") << RecordsFixture::Identity2 << qint64(2) << "二班" << 1 << "学生2";
        QTest::newRow("no identity: nothing read") << qint64(0) << qint64(2) << "" << 0 << "";
    }
    void begin()
    {
        QFETCH(qint64, identity);
        QFETCH(qint64, batch);
        QFETCH(QString, team);
        QFETCH(int, loginSignals);
        QFETCH(QString, loginName);
        open(identity, batch, 1);
        auto vm = page<RecordBegin_SubPageVModel>();
        QSignalSpy login(vm.get(), &RecordBegin_SubPageVModel::loginNameChanged);
        vm->componentLoad();
        QCOMPARE(vm->logTeam()->teamName(), team);
        QCOMPARE(login.count(), loginSignals);
        QCOMPARE(vm->loginName(), loginName);
    }

    // Submits of the sign-in page by identity and number.
    void signInSubmits()
    {
        open(RecordsFixture::Identity3, 3, 2);
        auto vm = page<RecordSignInActivity_SubPageVModel>();
        vm->componentLoad();
        QCOMPARE(vm->signInSubmits().size(), 2);
        QCOMPARE(vm->logSignInActivity()->totalCount(), 3);
    }
};

QTEST_GUILESS_MAIN(tst_RecordDetailPages)
#include "tst_RecordDetailPages.moc"
