#include "RecordsFixture.h"
#include "SqliteCli.h"
#include "TestStore.h"

#include "core/ConfigHelper.h"
#include "core/MenuArgPart.h"
#include "history/HistoryDBModel.h"
#include "history/HistoryHelper.h"
#include "history/Record_PageItem.h"
#include "history/Record_PageVModel.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The records list over a seeded history of 60 entries: paging, filters, selection and the delete
// with its clean-up, read back with sqlite3.
class tst_Record_PageVModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<RecordsFixture> m_fixture;
    MenuArgPart m_menuArg{nullptr};
    QByteArray m_seededFor; // the test function the history was last seeded for

    static QStringList db(const QString &sql) { return sqliteRows(TestStore::databaseFile(), sql); }
    static int count(const QString &table) { return db("select count(*) from " + table).value(0).toInt(); }

    std::unique_ptr<Record_PageVModel> page()
    {
        auto vm = std::make_unique<Record_PageVModel>();
        vm->setMenuArg(&m_menuArg);
        vm->componentLoad();
        return vm;
    }
    // Pulls older pages until the end; the sizes of the pages as they came.
    static QList<int> loadAll(Record_PageVModel &vm)
    {
        QList<int> sizes{vm.rows().size()};
        while (!vm.haveEndRecord()) {
            const int before = vm.rows().size();
            vm.pulldown();
            sizes << vm.rows().size() - before;
        }
        return sizes;
    }
    static QStringList keys(const Record_PageVModel &vm)
    {
        QStringList list;
        for (const Record_PageItem *row : vm.rows())
            list << QStringLiteral("%1/%2").arg(row->batch()).arg(row->number());
        return list;
    }
    // Checks the rows of the given batch and numbers.
    static void check(Record_PageVModel &vm, qint64 batch, const QList<int> &numbers)
    {
        for (int i = 0; i < vm.rows().size(); ++i) {
            if (vm.rows().at(i)->batch() == batch && numbers.contains(vm.rows().at(i)->number()))
                vm.changeItemCheck(i, true);
        }
    }
    static QStringList tableCounts()
    {
        QStringList counts;
        for (const char *t : {"LogItem", "LogBegin", "LogEnd", "LogTeam", "LogMember", "LogVoteActivity",
                              "LogVoteActivityOption", "LogVoteActivitySubmit", "LogVote", "LogVoteOption",
                              "LogSignInActivity", "LogSignInActivitySubmit"})
            counts << QStringLiteral("%1=%2").arg(QLatin1String(t)).arg(count(QLatin1String(t)));
        return counts;
    }

private slots:
    void initTestCase()
    {
        m_store = std::make_unique<TestStore>(QList<BaseDBModel *>{});
        m_fixture = std::make_unique<RecordsFixture>(*m_store);
    }
    void init()
    {
        m_menuArg.setLogining(false);
        m_menuArg.setLogBatch(0);
        // The rows of the filter table only read the history: one seeding serves them all.
        const QByteArray function = QTest::currentTestFunction();
        if (function == "filters" && m_seededFor == function)
            return;
        m_seededFor = function;
        m_store->empty();
        QDir(RecordsFixture::pictures()).removeRecursively();
        QDir(RecordsFixture::receive()).removeRecursively();
        QDir(RecordsFixture::announcements()).removeRecursively();
        m_fixture->seed();
    }

    void pagesOfTwentyNewestFirst()
    {
        auto vm = page();
        QSignalSpy inserted(vm->records().value<QAbstractItemModel *>(), &QAbstractItemModel::rowsInserted);
        vm->refresh();
        QCOMPARE(vm->rows().size(), 20);
        QCOMPARE(keys(*vm).first(), QStringLiteral("3/20"));
        QCOMPARE(keys(*vm).last(), QStringLiteral("3/1"));
        QVERIFY(!vm->haveNewRecord());
        QCOMPARE(loadAll(*vm), (QList<int>{20, 20, 20, 0}));
        // The older page continues in the previous batch after its number 1.
        QCOMPARE(keys(*vm).at(20), QStringLiteral("2/20"));
        QCOMPARE(keys(*vm).at(59), QStringLiteral("1/1"));
        QCOMPARE(inserted.count(), 3);
        vm->pulldown();
        QCOMPARE(vm->rows().size(), 60);
        QCOMPARE(vm->rows().first()->identityStr(), QString::number(RecordsFixture::Identity3));
    }

    // A session ending while the page is open: newer entries come in at the top, newest first.
    void newerEntriesComeInAtTheTop()
    {
        auto vm = page();
        vm->refresh();
        for (int n = 1; n <= 3; ++n)
            RecordsFixture::entry(20240307080000000LL, 4, n, false, n == 1 ? 1 : 3, RecordsFixture::at("2024-03-07 08:00:00.000") + n);
        QSignalSpy flag(vm.get(), &Record_PageVModel::haveNewRecordChanged);
        vm->onRecordCreated();
        QVERIFY(vm->haveNewRecord());
        vm->pullup();
        QCOMPARE(keys(*vm).mid(0, 4), (QStringList{"4/3", "4/2", "4/1", "3/20"}));
        QVERIFY(!vm->haveNewRecord());
        QCOMPARE(flag.count(), 2);
    }

    void filters_data()
    {
        QTest::addColumn<int>("role"); // 0 both, 1 seat only, 2 central only
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("more");
        QTest::addColumn<QString>("team");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("none") << 0 << 0 << "" << "" << "" << false << "" << 60 << QList<int>{20, 20, 20, 0};
        QTest::newRow("seat entries") << 1 << 0 << "" << "" << "" << false << "" << 20 << QList<int>{20, 0};
        QTest::newRow("central entries") << 2 << 0 << "" << "" << "" << false << "" << 40 << QList<int>{20, 20, 0};
        QTest::newRow("vote activities") << 0 << 7 << "" << "" << "" << false << "" << 8 << QList<int>{8};
        QTest::newRow("seat votes, central only") << 2 << 6 << "" << "" << "" << false << "" << 0 << QList<int>{0};
        QTest::newRow("identity of the seat session")
            << 0 << 0 << QString::number(RecordsFixture::Identity2) << "" << "" << false << "" << 20 << QList<int>{20, 0};
        QTest::newRow("identity not a number") << 0 << 0 << "abc" << "" << "" << false << "" << 0 << QList<int>{0};
        // The end day counts whole: 23:59:59.999 of 5 March is in, midnight of 6 March is not.
        QTest::newRow("one day, whole") << 0 << 0 << "" << "2024-03-05" << "2024-03-05" << false << "" << 20
                                        << QList<int>{20, 0};
        QTest::newRow("from a midnight on") << 0 << 0 << "" << "2024-03-06" << "" << false << "" << 20
                                            << QList<int>{20, 0};
        QTest::newRow("up to a day") << 0 << 0 << "" << "" << "2024-03-04" << false << "" << 20 << QList<int>{20, 0};
        QTest::newRow("team, switch on") << 0 << 0 << "" << "" << "" << true << "一班" << 40 << QList<int>{20, 20, 0};
        QTest::newRow("team, switch off") << 0 << 0 << "" << "" << "" << false << "一班" << 60
                                          << QList<int>{20, 20, 20, 0};
        QTest::newRow("team and date") << 0 << 0 << "" << "2024-03-05" << "2024-03-06" << true << "一班" << 20
                                       << QList<int>{20, 0};
    }
    void filters()
    {
        QFETCH(int, role);
        QFETCH(int, typeIndex);
        QFETCH(QString, identity);
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(bool, more);
        QFETCH(QString, team);
        QFETCH(int, expected);
        QFETCH(QList<int>, pages);
        auto vm = page();
        vm->changeOnlyCoperation(role == 1);
        vm->changeOnlyCentralControl(role == 2);
        vm->setRecordTypeIndex(typeIndex);
        vm->setIdentityStr(identity);
        vm->setBeginDate(begin);
        vm->setEndDate(end);
        vm->setMoreCondition(more);
        vm->setTeamName(team);
        vm->refresh();
        QCOMPARE(loadAll(*vm), pages);
        QCOMPARE(vm->rows().size(), expected);
        for (const Record_PageItem *row : vm->rows()) {
            if (role)
                QCOMPARE(row->cooperation(), role == 1);
            if (typeIndex)
                QCOMPARE(row->logType(), vm->recordTypes().at(typeIndex).toInt());
        }
    }

    // Edits of the live filters wait for the next refresh.
    void pagingKeepsTheSavedFilters()
    {
        auto vm = page();
        vm->changeOnlyCentralControl(true);
        vm->refresh();
        vm->changeOnlyCoperation(true);
        QVERIFY(!vm->onlyCentralControl());
        vm->pulldown();
        QCOMPARE(vm->rows().size(), 40);
        QVERIFY(vm->searchOnlyCentralControl());
        for (const Record_PageItem *row : vm->rows())
            QVERIFY(!row->cooperation());
    }

    void selection()
    {
        auto vm = page();
        vm->refresh();
        QSignalSpy selected(vm.get(), &Record_PageVModel::recordSelected);
        vm->selectRecord(3);
        QCOMPARE(m_menuArg.logIdentity(), RecordsFixture::Identity3);
        QCOMPARE(m_menuArg.logBatch(), qint64(3));
        QCOMPARE(m_menuArg.logNumber(), 17);
        QCOMPARE(m_menuArg.logType(), 9);
        m_menuArg.setLogImagePath(QStringLiteral("/tmp/picture.png"));
        vm->selectRecord(3); // the same entry again: the open detail page stays as it is
        QCOMPARE(selected.count(), 1);
        QCOMPARE(m_menuArg.logImagePath(), QStringLiteral("/tmp/picture.png"));
        vm->selectRecord(99);
        QCOMPARE(selected.count(), 2);
        QCOMPARE(m_menuArg.logIdentity(), qint64(0));
        QCOMPARE(m_menuArg.logImagePath(), QString());
        vm->selectRecord(0);
        vm->refresh();
        QCOMPARE(selected.count(), 4);
        QCOMPARE(m_menuArg.logBatch(), qint64(0));
    }

    void checks()
    {
        auto vm = page();
        vm->refresh();
        vm->changeItemCheck(0, true);
        QVERIFY(vm->anyChildChecked() && !vm->allChildrenChecked());
        vm->updateAllCheck();
        QVERIFY(vm->anyChildChecked() && vm->allChildrenChecked());
        vm->pulldown(); // new unchecked rows end "all checked"
        QVERIFY(!vm->allChildrenChecked());
        vm->updateAllCheck();
        QVERIFY(vm->allChildrenChecked());
        vm->updateAllCheck();
        QVERIFY(!vm->anyChildChecked() && !vm->allChildrenChecked());
        for (const Record_PageItem *row : vm->rows())
            QVERIFY(!row->checked());
    }

    // A vote run goes with its options and submits; its picture stays while another entry names it.
    void deleteVoteRunsAndTheirPicture()
    {
        auto vm = page();
        vm->refresh();
        loadAll(*vm);
        const QStringList before = tableCounts();
        QCOMPARE(before, (QStringList{"LogItem=60", "LogBegin=3", "LogEnd=2", "LogTeam=3", "LogMember=9",
                                      "LogVoteActivity=8", "LogVoteActivityOption=24", "LogVoteActivitySubmit=16",
                                      "LogVote=5", "LogVoteOption=15", "LogSignInActivity=10",
                                      "LogSignInActivitySubmit=20"}));
        check(*vm, 1, {4, 12});
        QVERIFY(vm->deleteRecords());
        QCOMPARE(tableCounts(), (QStringList{"LogItem=58", "LogBegin=3", "LogEnd=2", "LogTeam=3", "LogMember=9",
                                             "LogVoteActivity=6", "LogVoteActivityOption=18",
                                             "LogVoteActivitySubmit=12", "LogVote=5", "LogVoteOption=15",
                                             "LogSignInActivity=10", "LogSignInActivitySubmit=20"}));
        QCOMPARE(db("select count(*) from LogVoteActivity where batch = 1 and number in (4, 12)"), QStringList{"0"});
        QCOMPARE(vm->rows().size(), 58);
        QVERIFY(QFile::exists(RecordsFixture::pictures() + "/shared.png"));
        QVERIFY(!QFile::exists(RecordsFixture::pictures() + "/solo.png"));

        check(*vm, 1, {8});
        QVERIFY(vm->deleteRecords());
        QVERIFY(!QFile::exists(RecordsFixture::pictures() + "/shared.png"));
    }

    // Every entry of a session gone: its team and members go too; part of one keeps them.
    void deleteWholeSessionRemovesTeamAndMembers()
    {
        auto vm = page();
        vm->changeOnlyCoperation(true);
        vm->refresh();
        check(*vm, 2, {4, 8});
        QVERIFY(vm->deleteRecords());
        QCOMPARE(db("select count(*) from LogMember where batch = 2"), QStringList{"3"});
        QVERIFY(QFile::exists(RecordsFixture::receive() + "/Vote/seat-vote.png"));

        vm->updateAllCheck();
        QVERIFY(vm->deleteRecords());
        QVERIFY(vm->rows().isEmpty());
        QCOMPARE(db("select count(*) from LogItem where batch = 2"), QStringList{"0"});
        QCOMPARE(db("select count(*) from LogMember where batch = 2"), QStringList{"0"});
        QCOMPARE(db("select count(*) from LogTeam where batch = 2"), QStringList{"0"});
        QCOMPARE(db("select count(*) from LogVoteOption"), QStringList{"0"});
        QCOMPARE(count("LogMember"), 6);
        QVERIFY(!QFile::exists(RecordsFixture::receive() + "/Vote/seat-vote.png"));
        QVERIFY(!QFile::exists(RecordsFixture::receive() + "/Vote/FileMeta/seat-vote.png"));
    }

    // A statement that fails half-way takes back the whole delete: no entry, detail row or file goes.
    void failedDeleteChangesNothing()
    {
        auto vm = page();
        vm->refresh();
        loadAll(*vm);
        QVERIFY(db("create trigger refuse before delete on LogVoteActivitySubmit "
                   "when old.batch = 1 and old.number = 12 begin select raise(abort, 'refused'); end;")
                    .isEmpty());
        const QStringList before = tableCounts();
        check(*vm, 3, {20, 19, 4});
        check(*vm, 1, {12});
        QVERIFY(!vm->deleteRecords());
        QCOMPARE(tableCounts(), before);
        QCOMPARE(vm->rows().size(), 60);
        QVERIFY(vm->anyChildChecked());
        QVERIFY(QFile::exists(RecordsFixture::pictures() + "/solo.png"));
        QVERIFY(db("drop trigger refuse").isEmpty());
        QVERIFY(vm->deleteRecords());
        QCOMPARE(vm->rows().size(), 56);
        QCOMPARE(count("LogItem"), 56);
        QVERIFY(!QFile::exists(RecordsFixture::pictures() + "/solo.png"));
    }

    void deleteRefused_data()
    {
        QTest::addColumn<bool>("logining");
        QTest::addColumn<bool>("anyChecked");
        QTest::newRow("session running") << true << true;
        QTest::newRow("nothing checked") << false << false;
    }
    void deleteRefused()
    {
        QFETCH(bool, logining);
        QFETCH(bool, anyChecked);
        auto vm = page();
        vm->refresh();
        if (anyChecked)
            vm->changeItemCheck(0, true);
        m_menuArg.setLogining(logining);
        QVERIFY(!vm->deleteRecords());
        QCOMPARE(count("LogItem"), 60);
        QCOMPARE(vm->rows().size(), 20);
    }

    // An announcement file stays while the settings show it or the announcement list holds it.
    void beginEntriesAndTheirAnnouncements_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("kept");
        QTest::newRow("neither: removed") << QString() << false << false;
        QTest::newRow("shown by the settings") << RecordsFixture::key('b') << false << true;
        QTest::newRow("in the announcement list") << QString() << true << true;
    }
    void beginEntriesAndTheirAnnouncements()
    {
        QFETCH(QString, configured);
        QFETCH(bool, listed);
        QFETCH(bool, kept);
        ConfigHelper::of<ConfigHelper::AnnouncementInfoTypes>()->write(
            ConfigHelper::AnnouncementInfoTypes::AnnouncementKey, configured, true);
        if (listed) {
            HistoryDBModel row;
            row.setType(1);
            row.setTitle(QStringLiteral("通知"));
            row.setContent(RecordsFixture::key('b'));
            HistoryHelper history;
            history.setDatabase(StorageGlobal::instance().database());
            QVERIFY(history.save(row) > 0);
        }
        auto vm = page();
        vm->refresh();
        check(*vm, 3, {1});
        QVERIFY(vm->deleteRecords());
        QCOMPARE(db("select count(*) from LogBegin where batch = 3"), QStringList{"0"});
        QCOMPARE(QFile::exists(RecordsFixture::announcements() + "/" + RecordsFixture::key('b')), kept);
        QVERIFY(QFile::exists(RecordsFixture::announcements() + "/" + RecordsFixture::key('a')));
    }

    // The selected entry, deleted, is forgotten without a selection notice.
    void deletingTheSelectedEntry()
    {
        auto vm = page();
        vm->refresh();
        vm->selectRecord(2);
        QSignalSpy selected(vm.get(), &Record_PageVModel::recordSelected);
        vm->changeItemCheck(2, true);
        QVERIFY(vm->deleteRecords());
        QCOMPARE(m_menuArg.logIdentity(), qint64(0));
        QCOMPARE(selected.count(), 0);
        QVERIFY(!vm->anyChildChecked());
    }
};

QTEST_GUILESS_MAIN(tst_Record_PageVModel)
#include "tst_Record_PageVModel.moc"
