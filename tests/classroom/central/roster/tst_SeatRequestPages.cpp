#include "CentralSessionFixture.h"

#include "classroom/central/roster/Handsup_SubPageVModel.h"
#include "classroom/central/roster/InfoHandsUp_VModel.h"
#include "classroom/central/roster/InfoNameEdit_VModel.h"
#include "classroom/central/roster/NameEdit_SubPageVModel.h"
#include "core/DbSession.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/WireConst.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Code:number of what the seat's direct box holds.
QStringList direct(CentralSeat_VModel *tile)
{
    QStringList out;
    while (BasicCommand *c = tile->direct().take()) {
        out << QStringLiteral("%1:%2").arg(c->head.type).arg(c->head.number);
        delete c;
    }
    return out;
}

// The names sent to a linked seat since the last look: position=name, "!" when flagged.
QStringList names(CentralSeat_VModel *tile)
{
    QStringList out;
    while (BasicCommand *c = tile->coopName().take()) {
        auto *name = static_cast<CoopNameCommand *>(c);
        out << QStringLiteral("%1,%2=%3%4")
                   .arg(name->position.row)
                   .arg(name->position.column)
                   .arg(name->name.toString(), name->flag ? QStringLiteral("!") : QString());
    }
    return out;
}

InfoNameEdit_VModel *request(CentralSeat_VModel *tile, int number, const QString &name, int status = 0)
{
    auto *item = new InfoNameEdit_VModel;
    item->setCmdNumber(number);
    item->setNameContent(name);
    item->setStatus(status);
    item->setCancelTime(status == 0 ? 0 : 5);
    tile->pushNameEdit(item);
    return item;
}

} // namespace

// The hands-up and name-change dialogs of one seat, and how the session takes a requested name.
class tst_SeatRequestPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CentralSession> s;
    QList<CentralSeat_VModel *> tiles;

    CentralParts parts() { return {&s->service, &s->roster, &s->netHost, &s->menuArg}; }

    template<typename Page>
    std::unique_ptr<Page> dialog(CentralSeat_VModel *tile)
    {
        auto page = std::make_unique<Page>();
        page->setParts(parts());
        page->componentLoad();
        s->menuArg.setEditSeatId(tile->id());
        page->tryActive();
        return page;
    }

    // The seats' stored rows, with the tiles bound to them as a loaded team has them.
    void storeTiles()
    {
        for (CentralSeat_VModel *tile : tiles) {
            qlonglong id = 0;
            tile->setTeamId(1);
            DbSession(s->env.database.db).insert(*tile, &id);
            tile->setId(id);
        }
    }

private slots:
    void init()
    {
        s = std::make_unique<CentralSession>();
        tiles = s->seat({{1, 1}, {1, 2}});
        storeTiles();
        tiles.first()->direct().open(1);
        for (CentralSeat_VModel *tile : tiles) {
            tile->coopName().open(0);
            names(tile); // the names of the roster's start are not what these cases look at
        }
    }
    void cleanup()
    {
        for (CentralSeat_VModel *tile : s->roster.seatList()) {
            tile->direct().close();
            tile->coopName().close();
        }
        s.reset();
    }

    // Accepting the open request renames the seat in its row, closes the entry with status 3,
    // answers 34 with its number and sends the name, flagged, to every seat.
    void acceptOpenRequest()
    {
        CentralSeat_VModel *tile = tiles.first();
        request(tile, 4, QStringLiteral("Old"), 2);
        InfoNameEdit_VModel *open = request(tile, 5, QStringLiteral("Lin"));
        tile->setNameEdit(true);
        s->env.now += 1000;
        auto page = dialog<NameEdit_SubPageVModel>(tile);
        page->setDatabase(s->env.database.db);
        QCOMPARE(page->activeSeat(), tile);
        page->useActiveNameEdit(0);

        QCOMPARE(tile->name(), QStringLiteral("Lin"));
        QVERIFY(!tile->nameEdit());
        QCOMPARE(open->status(), 3);
        QCOMPARE(open->cancelTime(), s->env.log.clockMSecs());
        QCOMPARE(direct(tile), QStringList{QStringLiteral("34:5")});
        QCOMPARE(s->env.database.column("CentralSeat", "name"), (QVariantList{"Lin", "S1-2"}));
        for (CentralSeat_VModel *t : tiles)
            QCOMPARE(names(t), QStringList{QStringLiteral("1,1=Lin!")});
    }

    void useRequest_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("seatName");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QString>("statuses");
        QTest::newRow("older entry: renamed, no reply") << 2 << true << "Old2" << QStringList() << "0 2 2";
        QTest::newRow("same name: reply, no rename") << 0 << true << "S1-1" << QStringList{"34:7"} << "3 2 2";
        QTest::newRow("index outside the log") << 3 << true << "S1-1" << QStringList() << "0 2 2";
        QTest::newRow("nothing open at index 0") << 0 << false << "S1-1" << QStringList() << "2 2 2";
    }

    void useRequest()
    {
        QFETCH(int, index);
        QFETCH(bool, open);
        QFETCH(QString, seatName);
        QFETCH(QStringList, replies);
        QFETCH(QString, statuses);
        CentralSeat_VModel *tile = tiles.first();
        request(tile, 5, QStringLiteral("Old2"), 2);
        request(tile, 6, QStringLiteral("Old1"), 2);
        request(tile, 7, QStringLiteral("S1-1"), open ? 0 : 2);
        tile->setNameEdit(open);
        auto page = dialog<NameEdit_SubPageVModel>(tile);
        page->setDatabase(s->env.database.db);
        page->useActiveNameEdit(index);
        QCOMPARE(tile->name(), seatName);
        QCOMPARE(direct(tile), replies);
        QStringList got;
        for (InfoNameEdit_VModel *item : tile->nameEditLog())
            got << QString::number(item->status());
        QCOMPARE(got.join(QLatin1Char(' ')), statuses);
        const bool renamed = seatName != QLatin1String("S1-1");
        QCOMPARE(names(tiles.at(1)), renamed ? QStringList{QStringLiteral("1,1=Old2!")} : QStringList());
        QCOMPARE(s->env.database.column("CentralSeat", "name").first().toString(), seatName);
    }

    // Hand down: nothing for a hand that is down; the open request is closed and answered.
    void clearHandsUp()
    {
        CentralSeat_VModel *tile = tiles.first();
        auto page = dialog<Handsup_SubPageVModel>(tile);
        page->clearActiveHandsUp();
        QCOMPARE(direct(tile), QStringList());
        auto *item = new InfoHandsUp_VModel;
        item->setCmdNumber(9);
        tile->pushHandsUp(item);
        tile->setHandsUp(true);
        page->clearActiveHandsUp();
        QVERIFY(!tile->handsUp());
        QCOMPARE(item->status(), 2);
        QCOMPARE(direct(tile), QStringList{QStringLiteral("32:9")});
    }

    // tryActive with no seat id keeps the seat; a seat whose tile went with its session reads as
    // none, and every action is then a no-op.
    void activeSeatFollowsRoster()
    {
        auto page = dialog<NameEdit_SubPageVModel>(tiles.at(1));
        auto hands = dialog<Handsup_SubPageVModel>(tiles.at(1));
        s->menuArg.setEditSeatId(0);
        page->tryActive();
        QCOMPARE(page->activeSeat(), tiles.at(1));
        s->menuArg.setEditSeatId(12345);
        page->tryActive();
        QCOMPARE(page->activeSeat(), tiles.at(1));

        tiles.first()->direct().close();
        s->roster.clearSeats();
        tiles.clear();
        QCOMPARE(page->activeSeat(), nullptr);
        QCOMPARE(hands->activeSeat(), nullptr);
        page->useActiveNameEdit(0);
        page->ignoreActiveNameEdit();
        hands->clearActiveHandsUp();
    }

    // The session keeps a requested name trimmed and at most 20 characters long.
    void requestedNameIsBounded_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("kept");
        QTest::newRow("blanks around") << "  Lin Wei  " << "Lin Wei";
        QTest::newRow("long") << "Abcdefghij Klmnopqrstuvwxyz" << "Abcdefghij Klmnopqrs";
        QTest::newRow("cut at a blank") << "Abcdefghijklmnopqrs tail" << "Abcdefghijklmnopqrs";
        QTest::newRow("twenty CJK") << QString(25, QChar(0x674E)) << QString(20, QChar(0x674E));
    }

    void requestedNameIsBounded()
    {
        QFETCH(QString, sent);
        QFETCH(QString, kept);
        CentralSeat_VModel *tile = tiles.at(1);
        auto *command = new BasicStringCommand;
        command->head.type = WireConst::NameEditRequest;
        command->head.number = 3;
        command->text.setText(sent);
        QVERIFY(tile->context().inbound().push(command));
        s->service.onDispathTick();
        QCOMPARE(tile->nameEditContent(), kept);
        QCOMPARE(tile->nameEditLog().first()->nameContent(), kept);
    }

    // A link-log observer that is a QObject is not called once it is destroyed.
    void deletedLinkLogIsNotCalled()
    {
        struct Page : QObject, ILinkLogPage
        {
            void sessionStarted(qint64) override {}
            void seatOnline(int, int, qint64) override { ++calls; }
            void seatOffline(int, int, qint64) override { ++calls; }
            int calls = 0;
        };
        auto *page = new Page;
        s->service.setLinkLogPage(page);
        QVERIFY(tiles.first()->context().inbound().push([] {
            auto *c = new BasicCommand;
            c->head.type = WireConst::LoggedOut;
            return c;
        }()));
        s->service.onDispathTick();
        QCOMPARE(page->calls, 1);
        delete page;
        QVERIFY(tiles.first()->context().inbound().push([] {
            auto *c = new BasicCommand;
            c->head.type = WireConst::LoggedOut;
            return c;
        }()));
        s->service.onDispathTick(); // would reach freed memory
        QVERIFY(s->linkLog.lines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SeatRequestPages)
#include "tst_SeatRequestPages.moc"
