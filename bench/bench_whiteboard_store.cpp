// bench-libs: board Qt5::Quick Qt5::Sql
// Saving and loading whiteboard pages, beside plain SQL on the same rows.
// Rows:
//   save: plain SQL        one transaction: the page row updated, the new rows inserted (already
//                          encrypted), on a connection of its own (the base)
//   save: one page of 100  Whiteboard_PageVModel::savePage of one changed page in a board of 100
//                          stored pages, from the call until the commit was taken in
//   save: GUI thread part  what savePage itself blocks the GUI thread for (the plan)
//   load: plain SQL        select of a page's 10 000 rows (the base)
//   load: read + decrypt   the same rows read and decrypted, no record rebuilt
//   load: 10 000 records   a page of 10 000 pen strokes read, decrypted, rebuilt and bound
// Goal: the save of one changed page within 100 ms.
//   usage: bench_whiteboard_store [repeats, default 10]
#include "board/ink/InkItem.h"
#include "board/ink/OperationStore.h"
#include "board/whiteboard/InkDBModel.h"
#include "board/whiteboard/InkOperationDBModel.h"
#include "board/whiteboard/Whiteboard_PageVModel.h"
#include "core/AppSettings.h"
#include "core/StorageGlobal.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPages = 100;
constexpr int kRowsPerPage = 200;
constexpr int kBigPage = 10000;
constexpr int kNewStrokes = 20;

void drawStroke(InkManager &ink, int i)
{
    const double y = 20 + (i * 7) % 1000;
    ink.pointerPress(QPointF(10, y), 1.0);
    for (int k = 1; k < 30; ++k)
        ink.pointerMove(QLineF(QPointF(10 + (k - 1) * 6, y + (k - 1) % 5), QPointF(10 + k * 6, y + k % 5)), 1.0);
    ink.pointerRelease();
}

// Encrypted rows of n pen strokes, numbered from first.
QStringList strokeRows(int n, int first = 1)
{
    InkManager ink;
    ink.inkTestAdd();
    ink.setGraphicType(1);
    for (int i = 0; i < first - 1 + n; ++i)
        drawStroke(ink, i);
    QStringList rows;
    const auto &stack = ink.layers().first()->undoStack();
    for (size_t i = size_t(first - 1); i < stack.size(); ++i)
        rows << OperationStore::encode(*stack[i]);
    return rows;
}

bool insertRows(QSqlDatabase &db, qlonglong canvasId, const QStringList &rows, int first)
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into InkOperation (isDeleted, canvasId, inkNumber, operationNumber, canceled, data) "
                                  "values (0, :c, 1, :n, 0, :d)"));
    for (int i = 0; i < rows.size(); ++i) {
        insert.bindValue(QStringLiteral(":c"), canvasId);
        insert.bindValue(QStringLiteral(":n"), first + i);
        insert.bindValue(QStringLiteral(":d"), rows.at(i));
        if (!insert.exec())
            return false;
    }
    return true;
}

void row(const char *name, double ms, double base)
{
    std::printf("%-26s %10.2f ms %8.2fx\n", name, ms, base > 0 ? ms / base : 1.0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QGuiApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    StorageGlobal::instance().open(QStringLiteral("VorelindKestranelData"), {new InkDBModel, new InkOperationDBModel}, false);
    const QString file = StorageGlobal::instance().databasePath();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(file);
    db.open();
    QSqlQuery(db).exec(QStringLiteral("create index if not exists InkOperation_canvas on InkOperation "
                                      "(canvasId, inkNumber, operationNumber)"));

    // A board of 100 stored pages of 200 strokes, and a page of 10 000 strokes after them.
    const QStringList pageRows = strokeRows(kRowsPerPage);
    const QStringList bigRows = strokeRows(kBigPage);
    const qlonglong firstId = (qlonglong(1700000000000) << 14);
    db.transaction();
    for (int p = 0; p <= kPages; ++p) {
        QSqlQuery page(db);
        page.prepare(QStringLiteral("insert into Ink (isDeleted, canvasId, editTime, number, inkCount) values (0, :c, 0, :n, 1)"));
        page.bindValue(QStringLiteral(":c"), firstId + p);
        page.bindValue(QStringLiteral(":n"), p + 1);
        page.exec();
        insertRows(db, firstId + p, p < kPages ? pageRows : bigRows, 1);
    }
    db.commit();

    // Base of the save: the same kind of rows written with plain SQL.
    const QStringList newRows = strokeRows(kNewStrokes, kRowsPerPage + 1);
    double plainSave = 0;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer t;
        t.start();
        db.transaction();
        QSqlQuery(db).exec(QStringLiteral("update Ink set editTime = 1 where canvasId = %1").arg(firstId + 1));
        insertRows(db, firstId + 1, newRows, 1000 + r * kNewStrokes);
        db.commit();
        plainSave += t.nsecsElapsed() / 1e6;
    }
    plainSave /= repeats;

    Whiteboard_PageVModel board;
    board.setStore(file);
    board.loadPages();
    board.waitForStore(60000);
    board.skipPage(kPages / 2);
    board.waitForStore(60000);
    board.ink()->setGraphicType(1);
    double save = 0;
    double guiPart = 0;
    for (int r = 0; r < repeats; ++r) {
        for (int i = 0; i < kNewStrokes; ++i)
            drawStroke(*board.ink(), i);
        QElapsedTimer t;
        t.start();
        board.savePage();
        guiPart += t.nsecsElapsed() / 1e6;
        board.waitForStore(60000);
        save += t.nsecsElapsed() / 1e6;
        if (board.canvasEditCount() != 0) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
    }
    save /= repeats;
    guiPart /= repeats;

    double plainLoad = 0;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select inkNumber, operationNumber, canceled, data from InkOperation where canvasId = :c "
                                 "order by inkNumber, operationNumber"));
        q.bindValue(QStringLiteral(":c"), firstId + kPages);
        q.exec();
        int n = 0;
        while (q.next())
            n += q.value(3).toString().size() > 0;
        plainLoad += t.nsecsElapsed() / 1e6;
        if (n != kBigPage)
            std::fprintf(stderr, "plain load read %d rows\n", n);
    }
    plainLoad /= repeats;

    double decrypt = 0;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select data from InkOperation where canvasId = :c order by inkNumber, operationNumber"));
        q.bindValue(QStringLiteral(":c"), firstId + kPages);
        q.exec();
        const QString key = AppSettings::inkKey();
        int n = 0;
        while (q.next())
            n += OperationStore::decodeBuffer(q.value(0).toString(), key).size() > 0;
        decrypt += t.nsecsElapsed() / 1e6;
        if (n != kBigPage)
            std::fprintf(stderr, "decrypted %d rows\n", n);
    }
    decrypt /= repeats;

    double load = 0;
    for (int r = 0; r < repeats; ++r) {
        board.skipPage(kPages + 1);
        QElapsedTimer t;
        t.start();
        board.reloadPage();
        board.waitForStore(120000);
        load += t.nsecsElapsed() / 1e6;
        if (board.ink()->currentItem()->graphicCount() != kBigPage) {
            std::fprintf(stderr, "loaded %d strokes\n", board.ink()->currentItem()->graphicCount());
            return 1;
        }
    }
    load /= repeats;

    std::printf("%-26s %13s %9s\n", "", "mean", "vs base");
    row("save: plain SQL", plainSave, plainSave);
    row("save: one page of 100", save, plainSave);
    row("save: GUI thread part", guiPart, plainSave);
    row("load: plain SQL", plainLoad, plainLoad);
    row("load: read + decrypt", decrypt, plainLoad);
    row("load: 10 000 records", load, plainLoad);
    std::printf("goal: save <= 100 ms: %s\n", save <= 100 ? "met" : "missed");
    db.close();
    return 0;
}
