// bench-libs: board Qt5::Quick Qt5::Sql
// Saving and loading whiteboard pages, beside plain SQL on the same rows.
// Rows:
//   save: plain SQL        one transaction: the page row updated, the new rows inserted (already
//                          encrypted), on a connection of its own (the base)
//   save: one page of 100  Whiteboard_PageVModel::savePage of one changed page in a board of 100
//                          stored pages, from the call until the commit was taken in
//   save: GUI thread part  what savePage itself blocks the GUI thread for (the plan)
//   load: plain SQL        select of a page's 10 000 rows (the base: select only)
//   load: read + decrypt   the same rows read and decrypted, no record rebuilt
//   load: 10 000 records   a page of 10 000 pen strokes read, decrypted, rebuilt and bound (the
//                          full load: Whiteboard_PageVModel::reloadPage until the page is bound)
//   first paint            the loaded page painted whole by a 1920 x 1080 surface (on the GUI
//                          thread, once the page is bound)
// Each row gives the wall clock and the processor time of the whole process (the store thread
// does the loading), in user space and in the kernel: on a shared machine the wall clock also
// counts time other work held the processors, and on a virtual machine the kernel's share (the
// first touch of fresh memory) can be far above what it is on a desktop.
// Goals: the save of one changed page within 100 ms; a page of 10 000 records loaded in 500 ms.
//   usage: bench_whiteboard_store [repeats, default 10]
#include "board/ink/InkItem.h"
#include "board/ink/InkPaintedItem.h"
#include "board/ink/OperationStore.h"
#include "board/whiteboard/InkDBModel.h"
#include "board/whiteboard/InkOperationDBModel.h"
#include "board/whiteboard/Whiteboard_PageVModel.h"
#include "core/AppSettings.h"
#include "core/StorageGlobal.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <sys/resource.h>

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

// Processor time of the whole process in milliseconds: in user space, and in the kernel (which
// is mostly the first touch of memory the process takes).
void processMs(double *user, double *system)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    *user = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3;
    *system = usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
}

struct Timing
{
    double wall = 0;
    double user = 0;
    double system = 0;
};

// Mean wall clock and processor times of repeats runs of step.
Timing timeRuns(int repeats, const std::function<void()> &step)
{
    Timing out;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer t;
        t.start();
        double user = 0, system = 0, userAfter = 0, systemAfter = 0;
        processMs(&user, &system);
        step();
        processMs(&userAfter, &systemAfter);
        out.wall += t.nsecsElapsed() / 1e6 / repeats;
        out.user += (userAfter - user) / repeats;
        out.system += (systemAfter - system) / repeats;
    }
    return out;
}

void loadRow(const char *name, const Timing &t, const Timing &base)
{
    std::printf("%-26s %10.2f ms %8.2fx %10.2f ms %8.2fx %10.2f ms\n", name, t.wall,
                base.wall > 0 ? t.wall / base.wall : 1.0, t.user, base.user > 0 ? t.user / base.user : 1.0, t.system);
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

    auto selectRows = [&](const QString &columns, const std::function<void(const QSqlQuery &)> &each) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select %1 from InkOperation where canvasId = :c order by inkNumber, operationNumber")
                      .arg(columns));
        q.bindValue(QStringLiteral(":c"), firstId + kPages);
        q.exec();
        int n = 0;
        while (q.next()) {
            each(q);
            ++n;
        }
        if (n != kBigPage)
            std::fprintf(stderr, "read %d rows\n", n);
    };
    const Timing plainLoad = timeRuns(repeats, [&] {
        selectRows(QStringLiteral("inkNumber, operationNumber, canceled, data"), [](const QSqlQuery &) {});
    });
    const QString key = AppSettings::inkKey();
    const Timing decrypt = timeRuns(repeats, [&] {
        selectRows(QStringLiteral("data"),
                   [&](const QSqlQuery &q) { OperationStore::decodeBuffer(q.value(0).toString(), key); });
    });
    const Timing load = timeRuns(repeats, [&] {
        board.skipPage(kPages + 1);
        board.reloadPage();
        board.waitForStore(120000);
    });
    if (board.ink()->currentItem()->graphicCount() != kBigPage) {
        std::fprintf(stderr, "loaded %d strokes\n", board.ink()->currentItem()->graphicCount());
        return 1;
    }
    InkPaintedItem surface;
    surface.setSize(QSizeF(1920, 1080));
    surface.init(board.ink());
    QImage shown(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const Timing firstPaint = timeRuns(std::min(repeats, 3), [&] {
        surface.update();
        shown.fill(Qt::transparent);
        QPainter painter(&shown);
        surface.paint(&painter);
    });
    surface.release();

    std::printf("%-26s %13s %9s\n", "", "mean", "vs base");
    row("save: plain SQL", plainSave, plainSave);
    row("save: one page of 100", save, plainSave);
    row("save: GUI thread part", guiPart, plainSave);
    std::printf("\n%-26s %13s %9s %13s %9s %13s\n", "", "wall", "vs base", "user", "vs base", "kernel");
    loadRow("load: plain SQL", plainLoad, plainLoad);
    loadRow("load: read + decrypt", decrypt, plainLoad);
    loadRow("load: 10 000 records", load, plainLoad);
    loadRow("first paint", firstPaint, plainLoad);
    std::printf("goal: save <= 100 ms: %s\n", save <= 100 ? "met" : "missed");
    std::printf("goal: load of 10 000 records <= 500 ms: %s by the wall clock, %s by processor time in user space\n",
                load.wall <= 500 ? "met" : "missed", load.user <= 500 ? "met" : "missed");
    db.close();
    return 0;
}
