#include "CentralSessionFixture.h"

#include "classroom/central/roster/SeatHost_PageVModel.h"
#include "core/AesCrypto.h"
#include "core/AppSettings.h"
#include "core/DbSession.h"
#include "history/HistoryDBModel.h"
#include "net/wire/WireConst.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

QList<quint32> directCodes(CentralSeat_VModel *tile)
{
    QList<quint32> codes;
    while (BasicCommand *c = tile->direct().take()) {
        codes << c->head.type;
        delete c;
    }
    return codes;
}

} // namespace

// The seat-map page: loading a team into a session, the tick marks and the orders they aim, and
// the password and user-name lists.
class tst_SeatHost_PageVModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CentralSession> s;
    std::unique_ptr<SeatHost_PageVModel> page;
    bool ownNetns = false;

    qlonglong seedTeam(const QString &name, int seats)
    {
        CentralTeamDBModel team;
        team.setName(name);
        team.setRowCount(2);
        team.setColumnCount(3);
        team.setMemberCount(seats);
        qlonglong id = 0;
        DbSession(s->env.database.db).insert(team, &id);
        // Stored out of order: the page loads them by row, then column.
        for (int i = seats; i >= 1; --i) {
            CentralSeatDBModel seat;
            seat.setTeamId(id);
            seat.setName(QStringLiteral("%1-%2").arg(name).arg(i));
            seat.setRow((i - 1) / 3 + 1);
            seat.setColumn((i - 1) % 3 + 1);
            DbSession(s->env.database.db).insert(seat, nullptr);
        }
        return id;
    }

    void needCard()
    {
        if (!ownNetns)
            QSKIP("needs a network namespace of its own (root)");
        QVERIFY(s->chooseCard());
    }

    // Five online seats (their direct boxes open), none ticked.
    QList<CentralSeat_VModel *> onlineSeats()
    {
        QList<CentralSeat_VModel *> tiles = s->seat({{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}});
        for (int i = 0; i < tiles.size(); ++i) {
            tiles.at(i)->direct().open(i + 1);
            tiles.at(i)->context().open(i + 1);
        }
        return tiles;
    }

private slots:
    void initTestCase() { ownNetns = PrivateNetns::enter(); }
    void init()
    {
        s = std::make_unique<CentralSession>();
        page = std::make_unique<SeatHost_PageVModel>();
        page->setParts({&s->service, &s->roster, &s->netHost, &s->menuArg});
        page->setDatabase(s->env.database.db);
        page->componentLoad();
    }
    void cleanup()
    {
        page.reset();
        for (CentralSeat_VModel *t : s->roster.seatList())
            t->direct().close();
        s.reset();
    }

    // Loading builds the tiles from the team's live seats in row and column order, starts the
    // session with the displayed announcement and empties the screen-report folder.
    void loadTeamStartsSession()
    {
        needCard();
        const qlonglong id = seedTeam(QStringLiteral("A"), 4);
        HistoryDBModel announcement;
        announcement.setType(1);
        announcement.setFlag(true);
        announcement.setContent(QString(96, QLatin1Char('a')));
        DbSession(s->env.database.db).insert(announcement, nullptr);
        const QString screen = s->env.ftpServer + QStringLiteral("/Screen");
        QDir().mkpath(screen);
        QFile old(screen + QStringLiteral("/old.jpg"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();

        QVERIFY(page->loadTeam(id));
        QVERIFY(s->service.started());
        QCOMPARE(s->roster.team()->id(), id);
        QStringList names;
        for (CentralSeat_VModel *t : s->roster.seatList())
            names << QStringLiteral("%1@%2,%3").arg(t->name()).arg(t->row()).arg(t->column());
        QCOMPARE(names, (QStringList{"A-1@1,1", "A-2@1,2", "A-3@1,3", "A-4@2,1"}));
        CentralSeat_VModel *tile = s->roster.seatAt(1, 1);
        QString announced;
        tile->state().open();
        while (BasicCommand *c = tile->state().take())
            if (c->head.type == WireConst::AnnouncementKey)
                announced = static_cast<BasicStringCommand *>(c)->text.toString();
        tile->state().close();
        QCOMPARE(announced, QString(96, QLatin1Char('a')));
        QVERIFY(QDir(screen).exists());
        QVERIFY(!QFile::exists(screen + QStringLiteral("/old.jpg")));

        // The same team again changes nothing; another one replaces the session.
        QSignalSpy started(&s->service, &SeatDispatchService::startedChanged);
        QVERIFY(page->loadTeam(id));
        QCOMPARE(started.count(), 0);
        const qlonglong other = seedTeam(QStringLiteral("B"), 2);
        QVERIFY(page->loadTeam(other));
        QCOMPARE(started.count(), 2);
        QCOMPARE(s->roster.seatCount(), 2);
        s->service.stop();
    }

    // A load that the new session would refuse leaves the running session running.
    void loadTeamRefusedKeepsSession()
    {
        needCard();
        const qlonglong id = seedTeam(QStringLiteral("A"), 2);
        QVERIFY(page->loadTeam(id));
        QSignalSpy started(&s->service, &SeatDispatchService::startedChanged);
        QSignalSpy notices(page.get(), &SeatHost_PageVModel::notify);

        QVERIFY(!page->loadTeam(id + 100)); // no such team
        QVERIFY(!page->loadTeam(0));
        QVERIFY(s->service.started());
        QCOMPARE(s->roster.team()->id(), id);
        QCOMPARE(s->roster.seatCount(), 2);
        QCOMPARE(started.count(), 0);
        QCOMPARE(notices.count(), 2);
        s->service.stop();
    }

    // Without a network card (none found here): the notice says so, and no session.
    void loadTeamWithoutCard()
    {
        QSignalSpy notices(page.get(), &SeatHost_PageVModel::notify);
        QVERIFY(!page->loadTeam(seedTeam(QStringLiteral("A"), 2)));
        QVERIFY(!s->service.started());
        QCOMPARE(notices.count(), 1);
        QVERIFY(notices.first().at(0).toString().startsWith(QStringLiteral("未找到网卡")));
        QCOMPARE(notices.first().at(1).toInt(), 2);
    }


    // While the seat role is logged in nothing is stopped or started.
    void loadTeamWhileSeatLoggedIn()
    {
        needCard();
        s->menuArg.setLogining(true);
        QSignalSpy notices(page.get(), &SeatHost_PageVModel::notify);
        QVERIFY(!page->loadTeam(seedTeam(QStringLiteral("A"), 2)));
        QVERIFY(!s->service.started());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(s->roster.seatCount(), 0);
        s->menuArg.setLogining(false);
    }

    void powerOrders_data()
    {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QList<int>>("aimed");
        QTest::newRow("one of five ticked") << QList<int>{2} << QList<int>{2};
        QTest::newRow("none ticked: all") << QList<int>{} << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("two ticked") << QList<int>{0, 4} << QList<int>{0, 4};
    }

    // A shutdown goes as 143 then 141 to the aimed seats, which start their countdown; a
    // restart as 143 then 142; a cancel is 143 alone and ends the countdown.
    void powerOrders()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(QList<int>, aimed);
        const QList<CentralSeat_VModel *> tiles = onlineSeats();
        for (int i : ticked)
            tiles.at(i)->setSelected(true);
        page->updateAllCheckStatus();
        QCOMPARE(page->anyChildChecked(), !ticked.isEmpty());

        page->shutdown();
        for (int i = 0; i < tiles.size(); ++i) {
            const bool hit = aimed.contains(i);
            QCOMPARE(directCodes(tiles.at(i)),
                     hit ? (QList<quint32>{WireConst::PowerCancel, WireConst::PowerShutdown}) : QList<quint32>());
            QCOMPARE(tiles.at(i)->powerState(), hit ? 1 : 0);
            QCOMPARE(tiles.at(i)->powerRemains(), hit ? 3 : 0);
        }
        page->reboot();
        for (int i : aimed) {
            QCOMPARE(directCodes(tiles.at(i)), (QList<quint32>{WireConst::PowerCancel, WireConst::PowerRestart}));
            QCOMPARE(tiles.at(i)->powerState(), 2);
        }
        page->powerCancel();
        for (int i : aimed) {
            QCOMPARE(directCodes(tiles.at(i)), QList<quint32>{WireConst::PowerCancel});
            QCOMPARE(tiles.at(i)->powerState(), 0);
            QCOMPARE(tiles.at(i)->powerRemains(), 0);
            QVERIFY(!tiles.at(i)->powerCounting());
        }
    }

    // An offline seat takes no power order: no state, no countdown.
    void powerToOfflineSeat()
    {
        CentralSeat_VModel *tile = s->seat({{1, 1}}).first();
        page->shutdown(tile);
        QCOMPARE(tile->powerState(), 0);
        QCOMPARE(tile->powerRemains(), 0);
        QVERIFY(!tile->powerCounting());
    }

    // Select-all ticks every tile and clears them again; the two states follow single ticks.
    void tickMarks()
    {
        page->updateAllCheck();
        QVERIFY(!page->allChildrenChecked());
        const QList<CentralSeat_VModel *> tiles = onlineSeats();
        page->updateAllCheck();
        QVERIFY(page->allChildrenChecked() && page->anyChildChecked());
        for (CentralSeat_VModel *t : tiles)
            QVERIFY(t->selected());
        tiles.first()->setSelected(false);
        page->updateAllCheckStatus();
        QVERIFY(!page->allChildrenChecked() && page->anyChildChecked());
        page->updateAllCheck();
        QVERIFY(page->allChildrenChecked());
        page->updateAllCheck();
        QVERIFY(!page->anyChildChecked());
        for (CentralSeat_VModel *t : tiles)
            QVERIFY(!t->selected());

        // Logout goes to the ticked seat only.
        tiles.at(1)->setSelected(true);
        page->updateAllCheckStatus();
        page->logout();
        QCOMPARE(directCodes(tiles.at(1)), QList<quint32>{WireConst::LoggedOut});
        QCOMPARE(directCodes(tiles.at(0)), QList<quint32>());
    }

    // Passwords are kept trimmed and encrypted, most recent first; the same text again only
    // repeats the roster call; a blank text clears the roster's password and keeps the list.
    void passwordList()
    {
        page->addPassword(QStringLiteral("  secret  "));
        QCOMPARE(s->roster.password(), QStringLiteral("secret"));
        QCOMPARE(page->passwordRows().size(), 1);
        QCOMPARE(page->passwordRows().first()->content(), QStringLiteral("secret"));
        const QVariantList stored = s->env.database.column("History", "content", "type = 2");
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored.first().toString() != QStringLiteral("secret"));
        QString plain;
        QVERIFY(AesCrypto().decryptZero(stored.first().toString(), plain, AppSettings::settingsKey()));
        QCOMPARE(plain, QStringLiteral("secret"));

        page->addPassword(QStringLiteral("other"));
        page->addPassword(QStringLiteral("secret"));
        QCOMPARE(page->passwordRows().first()->content(), QStringLiteral("secret"));
        QCOMPARE(page->passwordRows().size(), 2);
        QCOMPARE(s->env.database.column("History", "number", "type = 2"), (QVariantList{3, 2}));

        QSignalSpy changed(page.get(), &SeatHost_PageVModel::passwordsChanged);
        page->addPassword(QStringLiteral("   "));
        QCOMPARE(s->roster.password(), QString());
        QCOMPARE(changed.count(), 0);

        const qlonglong first = page->passwordRows().first()->id();
        page->selectPassword(first);
        QCOMPARE(s->roster.password(), QString());
        page->selectPassword(page->passwordRows().last()->id());
        QCOMPARE(s->roster.password(), QStringLiteral("other"));

        // A fresh page reads the list back in plain text; a deleted row is reused by the next one.
        page->deletePassword(first);
        SeatHost_PageVModel again;
        again.setParts({&s->service, &s->roster, &s->netHost, &s->menuArg});
        again.setDatabase(s->env.database.db);
        again.componentLoad();
        QCOMPARE(again.passwordRows().size(), 1);
        QCOMPARE(again.passwordRows().first()->content(), QStringLiteral("other"));
        again.addPassword(QStringLiteral("third"));
        QCOMPARE(s->env.database.column("History", "id", "type = 2").size(), 2);

        page->addUser(QStringLiteral(" Teacher Han "));
        QCOMPARE(s->roster.userName(), QStringLiteral("Teacher Han"));
        QCOMPARE(s->env.database.column("History", "content", "type = 3"), QVariantList{"Teacher Han"});
    }
};

QTEST_GUILESS_MAIN(tst_SeatHost_PageVModel)
#include "tst_SeatHost_PageVModel.moc"
