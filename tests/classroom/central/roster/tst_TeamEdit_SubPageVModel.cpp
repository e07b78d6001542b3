#include "CentralSessionFixture.h"

#include "classroom/central/roster/CentralTeamDBModel.h"
#include "classroom/central/roster/SeatEdit_PageItem.h"
#include "classroom/central/roster/SeatHost_PageVModel.h"
#include "classroom/central/roster/TeamEdit_SubPageVModel.h"
#include "classroom/central/roster/Team_SubPageVModel.h"
#include "core/DbSession.h"
#include "core/EventGlobal.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// A grid written row by row, rows split by '|': a letter is a seat of that name, '.' an empty cell.
struct Grid
{
    QStringList rows;
    explicit Grid(const QString &text) : rows(text.split(QLatin1Char('|'))) {}
    int rowCount() const { return rows.size(); }
    int columnCount() const { return rows.first().size(); }
};

// The editor's cells in the same notation; a cell whose place disagrees with its index shows '!'.
QString layout(const TeamEdit_SubPageVModel &editor)
{
    QString out;
    const QList<SeatEdit_PageItem *> &cells = editor.cells();
    for (int k = 0; k < cells.size(); ++k) {
        if (k > 0 && k % editor.columnCount() == 0)
            out += QLatin1Char('|');
        const SeatEdit_PageItem *cell = cells.at(k);
        const bool placed = cell->row() == k / editor.columnCount() + 1 && cell->column() == k % editor.columnCount() + 1;
        out += !placed ? QStringLiteral("!") : cell->enabled() ? cell->name() : QStringLiteral(".");
    }
    if (cells.size() != editor.rowCount() * editor.columnCount())
        out += QStringLiteral(" (size %1)").arg(cells.size());
    return out;
}

} // namespace

// The team list and the team editor: a new team, growing and shrinking the grid, exchanging
// cells, and the three ways a save writes its rows.
class tst_TeamEdit_SubPageVModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CentralSession> s;
    bool ownNetns = false;

    CentralParts parts() { return {&s->service, &s->roster, &s->netHost, &s->menuArg}; }

    std::unique_ptr<TeamEdit_SubPageVModel> editor(qlonglong teamId)
    {
        s->menuArg.setEditTeamId(teamId);
        auto e = std::make_unique<TeamEdit_SubPageVModel>();
        e->setParts(parts());
        e->setDatabase(s->env.database.db);
        e->componentLoad();
        return e;
    }

    qlonglong insertTeam(const QString &name, int rows, int columns, qlonglong number = 1, bool deleted = false)
    {
        CentralTeamDBModel team;
        team.setName(name);
        team.setRowCount(rows);
        team.setColumnCount(columns);
        team.setNumber(number);
        team.setIsDeleted(deleted);
        qlonglong id = 0;
        DbSession(s->env.database.db).insert(team, &id);
        return id;
    }

    qlonglong insertSeat(qlonglong teamId, const QString &name, int row, int column, bool deleted = false)
    {
        CentralSeatDBModel seat;
        seat.setTeamId(teamId);
        seat.setName(name);
        seat.setRow(row);
        seat.setColumn(column);
        seat.setIsDeleted(deleted);
        qlonglong id = 0;
        DbSession(s->env.database.db).insert(seat, &id);
        return id;
    }

    qlonglong seedTeam(const QString &pattern)
    {
        const Grid grid(pattern);
        const qlonglong id = insertTeam(QStringLiteral("T"), grid.rowCount(), grid.columnCount());
        for (int r = 0; r < grid.rowCount(); ++r)
            for (int c = 0; c < grid.columnCount(); ++c)
                if (grid.rows.at(r).at(c) != QLatin1Char('.'))
                    insertSeat(id, grid.rows.at(r).at(c), r + 1, c + 1);
        return id;
    }

    // id:teamId:isDeleted:name of every seat row, in id order.
    QStringList seatRows()
    {
        QStringList out;
        const QVariantList ids = s->env.database.column(QStringLiteral("CentralSeat"), QStringLiteral("id"));
        const QVariantList teams = s->env.database.column(QStringLiteral("CentralSeat"), QStringLiteral("teamId"));
        const QVariantList deleted = s->env.database.column(QStringLiteral("CentralSeat"), QStringLiteral("isDeleted"));
        const QVariantList names = s->env.database.column(QStringLiteral("CentralSeat"), QStringLiteral("name"));
        for (int i = 0; i < ids.size(); ++i)
            out << QStringLiteral("%1:%2:%3:%4").arg(ids.at(i).toLongLong()).arg(teams.at(i).toLongLong())
                       .arg(deleted.at(i).toInt()).arg(names.at(i).toString());
        return out;
    }

    void enableCell(TeamEdit_SubPageVModel &e, int row, int column, const QString &name)
    {
        SeatEdit_PageItem *cell = e.cellAt(row, column);
        QVERIFY(cell);
        cell->setEnabled(true);
        cell->setName(name);
    }

private slots:
    void initTestCase() { ownNetns = PrivateNetns::enter(); }
    void init() { s = std::make_unique<CentralSession>(); }
    void cleanup() { s.reset(); }

    // A new team is one row of five cells: three seats named user1 to user3, then two empty cells.
    void newTeam()
    {
        auto e = editor(0);
        QCOMPARE(e->rowCount(), 1);
        QCOMPARE(e->columnCount(), 5);
        QVERIFY(e->canExchange());
        QStringList names;
        for (SeatEdit_PageItem *cell : e->cells())
            names << (cell->enabled() ? cell->name() : QStringLiteral("-"));
        QCOMPARE(names, (QStringList{"user1", "user2", "user3", "-", "-"}));
        auto *model = e->seats().value<QAbstractItemModel *>();
        QVERIFY(model);
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->data(model->index(0, 0), int(SeatEdit_PageItem::SeatEditType::name)).toString(), QStringLiteral("user1"));
        QCOMPARE(model->data(model->index(4, 0), int(SeatEdit_PageItem::SeatEditType::enabled)).toBool(), false);
    }

    void resize_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("dimension");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("after");
        QTest::newRow("2x5, 7 seats, to 1 row: refused") << "abcde|fg..." << "rows" << 1 << false << "abcde|fg...";
        QTest::newRow("2x5, 5 seats, to 1 row: all kept") << "ab...|cde.." << "rows" << 1 << true << "abcde";
        QTest::newRow("1x5 ab.c. to 4 columns") << "ab.c." << "columns" << 4 << true << "ab.c";
        QTest::newRow("1x5 ab.c. to 3 columns") << "ab.c." << "columns" << 3 << true << "abc";
        QTest::newRow("seat of a cut column moves back a row") << "a..|bcd" << "columns" << 2 << true << "ab|cd";
        QTest::newRow("first row full: seat goes after it") << "abc|..." << "columns" << 2 << true << "ab|c.";
        QTest::newRow("too few cells for the seats") << "abc|d.." << "columns" << 1 << false << "abc|d..";
        QTest::newRow("more rows are empty") << "ab" << "rows" << 3 << true << "ab|..|..";
        QTest::newRow("more columns keep each seat's column") << "a.|.b" << "columns" << 4 << true << "a...|.b..";
        QTest::newRow("same size") << "ab" << "rows" << 1 << true << "ab";
        QTest::newRow("0 rows refused") << "ab" << "rows" << 0 << false << "ab";
        QTest::newRow("11 rows refused") << "ab" << "rows" << 11 << false << "ab";
        QTest::newRow("10 rows accepted") << "a" << "rows" << 10 << true << "a|.|.|.|.|.|.|.|.|.";
        QTest::newRow("0 columns refused") << "a." << "columns" << 0 << false << "a.";
        QTest::newRow("11 columns refused") << "a." << "columns" << 11 << false << "a.";
    }

    void resize()
    {
        QFETCH(QString, start);
        QFETCH(QString, dimension);
        QFETCH(int, count);
        QFETCH(bool, accepted);
        QFETCH(QString, after);
        auto e = editor(seedTeam(start));
        QCOMPARE(layout(*e), start);
        const bool rows = dimension == QLatin1String("rows");
        QCOMPARE(rows ? e->editRowCount(count) : e->editColumnCount(count), accepted);
        QCOMPARE(layout(*e), after);
        QCOMPARE(Grid(after).rowCount(), e->rowCount());
    }

    void exchange_data()
    {
        QTest::addColumn<int>("srcRow");
        QTest::addColumn<int>("srcColumn");
        QTest::addColumn<int>("dstRow");
        QTest::addColumn<int>("dstColumn");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("notices");
        QTest::newRow("two seats") << 1 << 1 << 1 << 4 << "cb.a." << 4;
        QTest::newRow("seat onto an empty cell") << 1 << 1 << 1 << 3 << ".bac." << 4;
        QTest::newRow("backwards") << 1 << 4 << 1 << 2 << "ac.b." << 4;
        QTest::newRow("onto itself") << 1 << 2 << 1 << 2 << "ab.c." << 2;
        QTest::newRow("below the grid") << 1 << 1 << 2 << 1 << "ab.c." << 2;
        QTest::newRow("right of the grid") << 1 << 1 << 1 << 6 << "ab.c." << 2;
    }

    // An exchange swaps the two cells' places; a drop outside the grid or on itself is undone by
    // taking the cell out and putting it back.
    void exchange()
    {
        QFETCH(int, srcRow);
        QFETCH(int, srcColumn);
        QFETCH(int, dstRow);
        QFETCH(int, dstColumn);
        QFETCH(QString, after);
        QFETCH(int, notices);
        auto e = editor(seedTeam(QStringLiteral("ab.c.")));
        auto *model = e->seats().value<QAbstractItemModel *>();
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        e->exchangeCell(srcRow, srcColumn, dstRow, dstColumn);
        QCOMPARE(layout(*e), after);
        QCOMPARE(removed.count() + inserted.count(), notices);
        QCOMPARE(model->rowCount(), 5);
    }

    // A new team takes a soft-deleted team row and soft-deleted seat rows before it inserts, is
    // numbered after the live teams, becomes the team being edited and is announced as created.
    void saveNewReusesDeletedRows()
    {
        const qlonglong live = insertTeam(QStringLiteral("Live"), 1, 1, 4);
        const qlonglong old = insertTeam(QStringLiteral("Old"), 1, 1, 9, true);
        const qlonglong seatA = insertSeat(old, QStringLiteral("x"), 1, 1, true);
        const qlonglong seatB = insertSeat(old, QStringLiteral("y"), 1, 2, true);
        insertSeat(live, QStringLiteral("z"), 1, 1);
        qlonglong announced = 0;
        EventGlobal::instance().addTeamCreated(this, [&announced](qlonglong id) { announced = id; });

        auto e = editor(0);
        e->setTeamName(QStringLiteral("  Class 3  "));
        e->save();
        EventGlobal::instance().removeTeamCreated(this);

        QCOMPARE(announced, old);
        QCOMPARE(s->menuArg.editTeamId(), old);
        auto &db = s->env.database;
        QCOMPARE(db.column("CentralTeam", "name", QStringLiteral("id = %1").arg(old)), QVariantList{"Class 3"});
        QCOMPARE(db.column("CentralTeam", "number", QStringLiteral("id = %1").arg(old)).first().toInt(), 5);
        QCOMPARE(db.column("CentralTeam", "memberCount", QStringLiteral("id = %1").arg(old)).first().toInt(), 3);
        QCOMPARE(db.column("CentralTeam", "id").size(), 2);
        QCOMPARE(seatRows(), (QStringList{QStringLiteral("%1:%2:0:user1").arg(seatA).arg(old),
                                          QStringLiteral("%1:%2:0:user2").arg(seatB).arg(old),
                                          QStringLiteral("%1:%2:0:z").arg(seatB + 1).arg(live),
                                          QStringLiteral("%1:%2:0:user3").arg(seatB + 2).arg(old)}));
        // Saved again, the team is now an existing one: its rows are rewritten, none is added.
        e->cellAt(1, 1)->setName(QStringLiteral("first"));
        e->save();
        QCOMPARE(db.column("CentralSeat", "id").size(), 4);
        QCOMPARE(db.column("CentralSeat", "name", QStringLiteral("id = %1").arg(seatA)), QVariantList{"first"});
    }

    // An existing team reuses its own rows (live or not), then soft-deleted rows of other teams,
    // and retires the rows it no longer needs.
    void saveExistingReusesRows()
    {
        const qlonglong team = seedTeam(QStringLiteral("ab"));
        const qlonglong own = insertSeat(team, QStringLiteral("z"), 1, 2, true);
        const qlonglong other = insertTeam(QStringLiteral("Other"), 1, 1, 2, true);
        const qlonglong foreign = insertSeat(other, QStringLiteral("y"), 1, 1, true);
        insertSeat(other, QStringLiteral("w"), 1, 1); // live rows of other teams are never taken
        qlonglong updated = 0;
        EventGlobal::instance().addTeamUpdated(this, [&updated](qlonglong id) { updated = id; });

        auto e = editor(team);
        QCOMPARE(layout(*e), QStringLiteral("ab"));
        QVERIFY(e->editColumnCount(4));
        enableCell(*e, 1, 3, QStringLiteral("c"));
        enableCell(*e, 1, 4, QStringLiteral("d"));
        e->save();
        QCOMPARE(updated, team);
        auto &db = s->env.database;
        QCOMPARE(db.column("CentralSeat", "id").size(), 5);
        QCOMPARE(db.column("CentralSeat", "name", QStringLiteral("teamId = %1 and isDeleted = 0").arg(team)),
                 (QVariantList{"a", "b", "c", "d"}));
        QCOMPARE(db.column("CentralSeat", "teamId", QStringLiteral("id in (%1, %2)").arg(own).arg(foreign)),
                 (QVariantList{team, team}));
        QCOMPARE(db.column("CentralTeam", "columnCount", QStringLiteral("id = %1").arg(team)), QVariantList{4});

        // Down to one seat: the first rows are retired, the last one holds the seat.
        for (int c = 1; c <= 3; ++c)
            e->cellAt(1, c)->setEnabled(false);
        e->save();
        QCOMPARE(db.column("CentralSeat", "id", QStringLiteral("teamId = %1 and isDeleted = 0").arg(team)),
                 QVariantList{foreign});
        QCOMPARE(db.column("CentralSeat", "name", QStringLiteral("id = %1").arg(foreign)), QVariantList{"d"});
        QCOMPARE(db.column("CentralSeat", "id").size(), 5);
        EventGlobal::instance().removeTeamUpdated(this);
    }

    // The team of the running session: the editor cannot exchange, writes each seat's own row,
    // and the roster renames and rebinds the tiles; the team list refuses to delete it.
    void saveRunningTeam()
    {
        if (!ownNetns)
            QSKIP("needs a network namespace of its own (root)");
        QVERIFY(s->chooseCard());
        const qlonglong team = seedTeam(QStringLiteral("abc"));
        SeatHost_PageVModel page;
        page.setParts(parts());
        page.setDatabase(s->env.database.db);
        QVERIFY(page.loadTeam(team));
        s->roster.seatAt(1, 1)->setIp(QStringLiteral("10.44.0.7"));

        auto e = editor(team);
        QVERIFY(!e->canExchange());
        auto &db = s->env.database;
        // The last logins were saved before the editor read the rows.
        QCOMPARE(db.column("CentralSeat", "lastIp", QStringLiteral("name = 'a'")), QVariantList{"10.44.0.7"});
        QCOMPARE(e->cellAt(1, 1)->lastIp(), QStringLiteral("10.44.0.7"));
        e->setTeamName(QStringLiteral("Renamed"));
        e->cellAt(1, 2)->setName(QStringLiteral("Bea"));
        e->cellAt(1, 3)->setIpBind(QStringLiteral("10.44.0.9"));
        e->cellAt(1, 3)->setIpLimit(true);
        e->save();

        QCOMPARE(db.column("CentralSeat", "name", QStringLiteral("teamId = %1").arg(team)), (QVariantList{"a", "Bea", "c"}));
        QCOMPARE(db.column("CentralSeat", "ipBind", QStringLiteral("name = 'c'")), QVariantList{"10.44.0.9"});
        QCOMPARE(db.column("CentralSeat", "id").size(), 3);
        QCOMPARE(db.column("CentralTeam", "name", QStringLiteral("id = %1").arg(team)), QVariantList{"Renamed"});
        QCOMPARE(s->roster.seatAt(1, 2)->name(), QStringLiteral("Bea"));
        QCOMPARE(s->roster.team()->name(), QStringLiteral("Renamed"));
        // A binding edited without a rename reaches the tile that the login check asks.
        QVERIFY(s->roster.seatAt(1, 3)->isIpLimited());
        QVERIFY(s->roster.seatAt(1, 3)->matchIp(QStringLiteral("10.44.0.9")));

        Team_SubPageVModel list;
        list.setParts(parts());
        list.setDatabase(s->env.database.db);
        list.componentLoad();
        list.deleteTeam(team);
        QCOMPARE(list.teamList().size(), 1);
        QCOMPARE(db.column("CentralSeat", "isDeleted", QStringLiteral("teamId = %1").arg(team)), (QVariantList{0, 0, 0}));
        list.componentUnload();
        s->service.stop();
    }

    // The list shows the highest number first and renumbers from 1; a created team comes first,
    // an updated one is read again; deleting a team retires its live seats.
    void teamList()
    {
        const qlonglong first = insertTeam(QStringLiteral("First"), 1, 1, 3);
        const qlonglong second = insertTeam(QStringLiteral("Second"), 1, 1, 7);
        insertSeat(second, QStringLiteral("s"), 1, 1);
        insertSeat(second, QStringLiteral("t"), 1, 1, true);
        Team_SubPageVModel list;
        list.setParts(parts());
        list.setDatabase(s->env.database.db);
        QSignalSpy changed(&list, &Team_SubPageVModel::teamsChanged);
        list.componentLoad();
        QCOMPARE(list.teamList().size(), 2);
        QCOMPARE(list.teamList().at(0)->name(), QStringLiteral("Second"));
        QCOMPARE(list.teamList().at(0)->number(), 2);
        QCOMPARE(s->env.database.column("CentralTeam", "number"), (QVariantList{1, 2}));

        auto e = editor(0);
        e->setTeamName(QStringLiteral("Third"));
        e->save();
        QCOMPARE(list.teamList().size(), 3);
        QCOMPARE(list.teamList().at(0)->name(), QStringLiteral("Third"));
        QCOMPARE(list.teamList().at(0)->number(), 3);
        e->setTeamName(QStringLiteral("Third B"));
        e->save();
        QCOMPARE(list.teamList().at(0)->name(), QStringLiteral("Third B"));

        list.deleteTeam(second);
        QCOMPARE(list.teamList().size(), 2);
        QCOMPARE(s->env.database.column("CentralTeam", "isDeleted", QStringLiteral("id = %1").arg(second)), QVariantList{1});
        // Its soft-deleted row went to the new team; its live one is retired with it.
        QCOMPARE(s->env.database.column("CentralSeat", "isDeleted", QStringLiteral("teamId = %1").arg(second)),
                 QVariantList{1});
        QCOMPARE(s->env.database.column("CentralSeat", "name", QStringLiteral("teamId = %1").arg(second)),
                 QVariantList{"s"});
        QVERIFY(changed.count() >= 4);
        Q_UNUSED(first);
        list.componentUnload();
    }
};

QTEST_GUILESS_MAIN(tst_TeamEdit_SubPageVModel)
#include "tst_TeamEdit_SubPageVModel.moc"
