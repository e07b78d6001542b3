#include "CentralSessionFixture.h"
#include "PrivateNetns.h"

#include "classroom/central/session/Announcement_SubPageVModel.h"
#include "classroom/central/roster/CentralTeamDBModel.h"
#include "history/AnnouncementHelper.h"
#include "history/HistoryDBModel.h"
#include "history/LogItem.h"
#include "net/wire/WireConst.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The announcement editor on a test database and published folder: one file per content, at most
// one displayed row, and the displayed key sent to the seats while a session runs.
class tst_Announcement_SubPageVModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<CentralSession> s;
    bool ownNetns = false;

    QString folder() const { return s->env.ftpServer + QStringLiteral("/Announcement"); }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files); }
    std::unique_ptr<Announcement_SubPageVModel> page()
    {
        auto vm = std::make_unique<Announcement_SubPageVModel>();
        vm->setServices(&s->service, &s->roster);
        vm->setLog(&s->env.log);
        vm->setDatabase(s->env.database.db);
        vm->setRootFolder(s->env.ftpServer);
        vm->componentLoad();
        return vm;
    }
    static void write(Announcement_SubPageVModel &vm, qlonglong id, const QString &tag, const QString &title,
                      const QString &content)
    {
        vm.editAnnouncement(id);
        vm.setEditAnnouncementTag(tag);
        vm.setEditAnnouncementTitle(title);
        vm.setEditAnnouncementContent(content);
        vm.saveAnnouncement();
    }
    static QStringList flags(const Announcement_SubPageVModel &vm)
    {
        QStringList out;
        for (const HistoryDBModel *row : vm.rows())
            out << QStringLiteral("%1:%2:%3").arg(row->title()).arg(row->number()).arg(row->flag());
        return out;
    }
    // The announcement keys queued for the seat, in order.
    static QStringList sentKeys(CentralSeat_VModel *tile)
    {
        QStringList keys;
        tile->state().open();
        while (BasicCommand *c = tile->state().take()) {
            if (c->head.type == WireConst::AnnouncementKey)
                keys << static_cast<BasicStringCommand *>(c)->text.toString();
        }
        tile->state().close();
        return keys;
    }

private slots:
    void initTestCase() { ownNetns = PrivateNetns::enter(); }
    void init() { s = std::make_unique<CentralSession>(); }
    void cleanup() { s.reset(); }

    // Two announcements of the same text share one file; deleting one keeps it for the other;
    // deleting the second removes it.
    void sameTextSharesOneFile()
    {
        auto vm = page();
        write(*vm, 0, QStringLiteral("  周一 "), QStringLiteral("放假通知  "), QStringLiteral("周一放假  "));
        write(*vm, 0, QStringLiteral("周二"), QStringLiteral("放假通知"), QStringLiteral("周一放假"));
        QCOMPARE(flags(*vm), (QStringList{"周二:1:0", "周一:0:0"}));
        QCOMPARE(vm->rows().at(0)->content(), vm->rows().at(1)->content());
        QCOMPARE(files().size(), 1);
        QString title, content;
        QVERIFY(AnnouncementHelper::readFile(folder() + "/" + files().first(), title, content));
        QCOMPARE(title, QStringLiteral("放假通知"));
        QCOMPARE(content, QStringLiteral("周一放假"));
        vm->deleteAnnouncement(vm->rows().at(0)->id());
        QCOMPARE(files().size(), 1);
        vm->deleteAnnouncement(vm->rows().at(0)->id());
        QCOMPARE(files(), QStringList());
        QCOMPARE(s->env.database.count("History", "isDeleted = 0"), 0);
    }

    // Editing: unchanged text keeps key and file; new text moves to a new file and releases the old.
    void editKeepsOrReplacesTheFile()
    {
        auto vm = page();
        write(*vm, 0, QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("c"));
        const qlonglong id = vm->rows().first()->id();
        const QString key = vm->rows().first()->content();
        write(*vm, id, QStringLiteral("a2"), QStringLiteral("t"), QStringLiteral("c"));
        QCOMPARE(vm->rows().first()->content(), key);
        QCOMPARE(files(), QStringList{key});
        write(*vm, id, QStringLiteral("a2"), QStringLiteral("t"), QStringLiteral("new"));
        QVERIFY(vm->rows().first()->content() != key);
        QCOMPARE(files(), QStringList{vm->rows().first()->content()});
        auto again = page();
        QCOMPARE(flags(*again), QStringList{"a2:1:0"});
    }

    // At most one row is displayed; the displayed one survives a reload of the page.
    void loadAndUnload()
    {
        auto vm = page();
        write(*vm, 0, QStringLiteral("one"), QStringLiteral("T1"), QStringLiteral("C1"));
        write(*vm, 0, QStringLiteral("two"), QStringLiteral("T2"), QStringLiteral("C2"));
        vm->loadAnnouncement(1);
        vm->loadAnnouncement(0);
        QCOMPARE(flags(*vm), (QStringList{"two:1:1", "one:0:0"}));
        QCOMPARE(vm->displayedAnnouncementTag(), QStringLiteral("two"));
        QCOMPARE(vm->displayedAnnouncementTitle(), QStringLiteral("T2"));
        auto again = page();
        QCOMPARE(again->displayedAnnouncementContent(), QStringLiteral("C2"));
        QCOMPARE(flags(*again), (QStringList{"two:2:1", "one:1:0"}));
        again->unloadAnnouncement(0);
        QCOMPARE(again->displayedAnnouncementTag(), QString());
        QCOMPARE(s->env.database.count("History", "flag = 1"), 0);
    }

    // Deleting the displayed row blanks its text but keeps its tag on show.
    void deleteDisplayed()
    {
        auto vm = page();
        write(*vm, 0, QStringLiteral("one"), QStringLiteral("T1"), QStringLiteral("C1"));
        vm->loadAnnouncement(0);
        vm->deleteAnnouncement(vm->rows().first()->id());
        QCOMPARE(vm->displayedAnnouncementTag(), QStringLiteral("one"));
        QCOMPARE(vm->displayedAnnouncementTitle(), QString());
        QCOMPARE(vm->displayedAnnouncementContent(), QString());
        vm->loadAnnouncement(-1);
        QCOMPARE(vm->displayedAnnouncementTag(), QString());
    }

    // Ids not in the list are left alone.
    void unknownIdsDoNothing()
    {
        auto vm = page();
        write(*vm, 0, QStringLiteral("one"), QStringLiteral("T1"), QStringLiteral("C1"));
        vm->editAnnouncement(vm->rows().first()->id());
        QSignalSpy editId(vm.get(), &Announcement_SubPageVModel::editAnnouncementIdChanged);
        QSignalSpy list(vm.get(), &Announcement_SubPageVModel::announcementsChanged);
        vm->editAnnouncement(9999);
        vm->deleteAnnouncement(9999);
        vm->deleteAnnouncement(-1);
        QCOMPARE(editId.count(), 0);
        QCOMPARE(list.count(), 0);
        QCOMPARE(vm->editAnnouncementTitle(), QStringLiteral("T1"));
        QCOMPARE(vm->rows().size(), 1);
        QCOMPARE(files().size(), 1);
    }

    // While a session runs the displayed key goes to every seat at once: on load, on an edit of
    // the displayed text, and empty on unload.
    void sessionSendsTheDisplayedKey()
    {
        if (!ownNetns)
            QSKIP("needs a network namespace of its own (root)");
        PrivateNetns::ip(QStringLiteral("link add ka0 type veth peer name ka1"));
        QVERIFY(PrivateNetns::ip(QStringLiteral("addr add 10.45.0.1/24 dev ka0")));
        QVERIFY(PrivateNetns::ip(QStringLiteral("link set ka0 up")));
        QVERIFY(PrivateNetns::ip(QStringLiteral("link set ka1 up")));
        QVERIFY(PrivateNetns::waitRunning(QStringLiteral("ka0")));
        s->netHost.beginNetCardQuery();
        QTRY_VERIFY(!s->netHost.netCardQuerying());
        QVERIFY(s->netHost.selectedNetCard());
        QList<CentralSeat_VModel *> tiles{CentralTestEnv::tile(1, 1)};
        CentralTeamDBModel team;
        team.setName(QStringLiteral("Class 1"));
        team.setRowCount(1);
        team.setColumnCount(1);
        team.setMemberCount(1);
        QVERIFY(s->service.start(tiles, &team, QString()));
        QPointer<CentralSeat_VModel> tile = tiles.first();
        sentKeys(tile);

        auto vm = page();
        write(*vm, 0, QStringLiteral("one"), QStringLiteral("T1"), QStringLiteral("C1"));
        const QString first = vm->rows().first()->content();
        vm->loadAnnouncement(0);
        vm->loadAnnouncement(0); // already displayed: not sent again
        QCOMPARE(sentKeys(tile), QStringList{first});
        write(*vm, vm->rows().first()->id(), QStringLiteral("one"), QStringLiteral("T1"), QStringLiteral("C1 more"));
        const QString second = vm->rows().first()->content();
        QCOMPARE(vm->displayedAnnouncementContent(), QStringLiteral("C1 more"));
        QCOMPARE(sentKeys(tile), QStringList{second});
        vm->unloadAnnouncement(0);
        QCOMPARE(sentKeys(tile), QStringList{QString()});
        vm->loadAnnouncement(0);
        QCOMPARE(sentKeys(tile), QStringList{second});
        QVERIFY(s->env.log.createLogItem(LogGlobal::VoteActivty, QString(), 0)); // the session is kept
        s->service.stop();
        // The session's Begin entry names the shown key, so deleting the row keeps its file.
        QCOMPARE(s->env.database.column("LogItem", "fileName", "logType = 1"), QVariantList{second});
        vm->deleteAnnouncement(vm->rows().first()->id());
        QVERIFY(QFile::exists(folder() + "/" + second));
    }
};

QTEST_GUILESS_MAIN(tst_Announcement_SubPageVModel)
#include "tst_Announcement_SubPageVModel.moc"
