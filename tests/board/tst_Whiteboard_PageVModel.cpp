#include "board/graphics/GraphicBasic.h"
#include "board/ink/InkItem.h"
#include "board/whiteboard/CanvasIdGenerator.h"
#include "board/whiteboard/InkDBModel.h"
#include "board/whiteboard/InkOperationDBModel.h"
#include "board/whiteboard/Whiteboard_PageVModel.h"
#include "core/AesCrypto.h"
#include "core/AppSettings.h"
#include "core/ConfigHelper.h"
#include "core/Notice_Floating.h"

#include "SqliteCli.h"
#include "TestStore.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWaitMs = 20000;

// A page view model on the test's database, loaded and bound to its first page.
std::unique_ptr<Whiteboard_PageVModel> openBoard(const QString &connectOptions = QString())
{
    Whiteboard_PageVModel::resetRenumbering();
    auto board = std::make_unique<Whiteboard_PageVModel>();
    board->setStore(TestStore::databaseFile(), connectOptions);
    board->loadPages();
    board->waitForStore(kWaitMs);
    return board;
}

void drawStroke(Whiteboard_PageVModel &board, int y)
{
    InkManager *ink = board.ink();
    ink->setGraphicType(1);
    ink->pointerPress(QPointF(20, y), 1.0);
    ink->pointerMove(QLineF(QPointF(20, y), QPointF(120, y + 5)), 1.0);
    ink->pointerMove(QLineF(QPointF(120, y + 5), QPointF(220, y)), 1.0);
    ink->pointerRelease();
}

// d draw, u undo, r redo, c clear, s save (and wait for it).
void play(Whiteboard_PageVModel &board, const QString &steps)
{
    int y = 20;
    for (const QChar step : steps) {
        switch (step.toLatin1()) {
        case 'd':
            drawStroke(board, y += 30);
            break;
        case 'u':
            board.ink()->undo();
            break;
        case 'r':
            board.ink()->redo();
            break;
        case 'c':
            board.ink()->clear();
            break;
        case 's':
            board.savePage();
            QVERIFY(board.waitForStore(kWaitMs));
            break;
        default:
            break;
        }
    }
}

QString storedRows()
{
    return sqliteRows(TestStore::databaseFile(),
                      QStringLiteral("select operationNumber, canceled from InkOperation order by inkNumber, operationNumber"))
        .join(QLatin1Char(' '));
}

InkItem *layer(Whiteboard_PageVModel &board)
{
    return board.ink()->currentItem();
}

// What the layer shows, in drawing order: each graphic's kind and where it lies.
QStringList shown(InkItem &layer)
{
    QStringList graphics;
    for (const GraphicBasic *g : layer.graphics()) {
        const QRectF r = g->bounds();
        graphics << QStringLiteral("kind %1 at %2,%3 %4x%5")
                        .arg(g->kind())
                        .arg(r.x(), 0, 'f', 2)
                        .arg(r.y(), 0, 'f', 2)
                        .arg(r.width(), 0, 'f', 2)
                        .arg(r.height(), 0, 'f', 2);
    }
    return graphics;
}

} // namespace

class tst_Whiteboard_PageVModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_store = std::make_unique<TestStore>(QList<BaseDBModel *>{new InkDBModel, new InkOperationDBModel}); }
    void init() { m_store->empty(); }

    void emptyDatabaseGivesOnePage();
    void savedRowsAndReload_data();
    void savedRowsAndReload();
    void unchangedPageWritesNothing();
    void insertingPageShiftsNumbers();
    void failedSaveKeepsPageEdited_data();
    void failedSaveKeepsPageEdited();
    void canvasIds_data();
    void canvasIds();
    void editsDuringSaveStayEdited();
    void unreadableRowIsSkipped_data();
    void unreadableRowIsSkipped();
    void deletingPages();
    void pageLimits();
    void playGapSetting_data();
    void playGapSetting();

private:
    std::unique_ptr<TestStore> m_store;
};

void tst_Whiteboard_PageVModel::emptyDatabaseGivesOnePage()
{
    auto board = openBoard();
    QCOMPARE(board->pageCount(), 1);
    QCOMPARE(board->pageNumber(), 1);
    QVERIFY(board->currentCanvas());
    QCOMPARE(board->currentCanvas()->number(), QString());
    QCOMPARE(board->ink()->layerCount(), 1);
    QCOMPARE(sqliteRows(TestStore::databaseFile(), QStringLiteral("select count(*) from Ink")), QStringList{"0"});

    play(*board, QStringLiteral("d"));
    QCOMPARE(board->canvasEditCount(), 1);
    QVERIFY(board->currentCanvas()->edit());
    // The save runs on the store's thread: the page counts as saved only once it committed.
    board->savePage();
    QVERIFY(board->currentCanvas()->edit());
    QVERIFY(board->waitForStore(kWaitMs));
    QCOMPARE(board->canvasEditCount(), 0);
    QVERIFY(!board->currentCanvas()->edit());
    QCOMPARE(board->currentCanvas()->number().size(), 21);
    const QStringList pages = sqliteRows(TestStore::databaseFile(), QStringLiteral("select number, inkCount from Ink"));
    QCOMPARE(pages, QStringList{"1|1"});
}

void tst_Whiteboard_PageVModel::savedRowsAndReload_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("rows");     // operationNumber|canceled, layer order
    QTest::addColumn<int>("graphics");     // shown after a restart
    QTest::addColumn<int>("redoCount");

    QTest::newRow("three strokes, one undone") << "dddus" << "1|0 2|0 3|1" << 2 << 1;
    QTest::newRow("undone stroke redone after the save") << "ddduSrs" << "1|0 2|0 3|0" << 3 << 0;
    QTest::newRow("two stored strokes undone, then a new one") << "dddsuuds" << "1|0 4|0" << 2 << 0;
    QTest::newRow("every stored stroke undone, then a new one") << "dddsuuuds" << "4|0" << 1 << 0;
    QTest::newRow("cleared and drawn again") << "dddscds" << "1|0" << 1 << 0;
    QTest::newRow("cleared, drawn twice, one undone") << "dddscddus" << "1|0 2|1" << 1 << 1;
    QTest::newRow("cleared") << "dddscs" << "" << 0 << 0;
    QTest::newRow("saved twice, grown between") << "ddsdds" << "1|0 2|0 3|0 4|0" << 4 << 0;
    QTest::newRow("draw 3, save, undo 2, save") << "dddsuus" << "1|0 2|1 3|1" << 1 << 2;
    QTest::newRow("draw 3, save, undo 3, save") << "dddsuuus" << "1|1 2|1 3|1" << 0 << 3;
}

void tst_Whiteboard_PageVModel::savedRowsAndReload()
{
    QFETCH(QString, steps);
    QFETCH(QString, rows);
    QFETCH(int, graphics);
    QFETCH(int, redoCount);
    QStringList drawn;
    {
        auto board = openBoard();
        play(*board, QString(steps).replace(QLatin1Char('S'), QLatin1Char('s')));
        QCOMPARE(board->canvasEditCount(), 0);
        QCOMPARE(layer(*board)->graphicCount(), graphics);
        drawn = shown(*layer(*board));
    }
    QCOMPARE(storedRows(), rows);

    // A restart shows what was saved, the very graphics that were drawn; redo brings back what
    // was undone.
    auto board = openBoard();
    QCOMPARE(layer(*board)->graphicCount(), graphics);
    QCOMPARE(shown(*layer(*board)), drawn);
    QCOMPARE(layer(*board)->redoCount(), redoCount);
    QCOMPARE(board->canvasEditCount(), 0);
    for (int i = 0; i < redoCount; ++i)
        board->ink()->redo();
    QCOMPARE(layer(*board)->graphicCount(), graphics + redoCount);
    // Saving the restored page again keeps the rows as they are, with the redone flags cleared.
    play(*board, QStringLiteral("s"));
    QCOMPARE(storedRows(), QString(rows).replace(QStringLiteral("|1"), QStringLiteral("|0")));
}

void tst_Whiteboard_PageVModel::unchangedPageWritesNothing()
{
    {
        auto board = openBoard();
        play(*board, QStringLiteral("dds"));
    }
    const QStringList before = sqliteRows(TestStore::databaseFile(), QStringLiteral("select * from Ink"));
    auto board = openBoard();
    board->ink()->undo();
    board->ink()->redo();
    QCOMPARE(board->canvasEditCount(), 0);
    play(*board, QStringLiteral("s"));
    QCOMPARE(sqliteRows(TestStore::databaseFile(), QStringLiteral("select * from Ink")), before);
}

void tst_Whiteboard_PageVModel::insertingPageShiftsNumbers()
{
    qlonglong third = 0;
    {
        auto board = openBoard();
        play(*board, QStringLiteral("ds"));
        board->addPage();
        play(*board, QStringLiteral("dds"));
        board->addPage();
        play(*board, QStringLiteral("ddds"));
        QCOMPARE(board->pageCount(), 3);
        third = sqliteRows(TestStore::databaseFile(), QStringLiteral("select canvasId from Ink where number = 3"))
                    .value(0)
                    .toLongLong();
        QVERIFY(third > 0);

        board->skipPage(2);
        QVERIFY(board->waitForStore(kWaitMs));
        QCOMPARE(layer(*board)->graphicCount(), 2);
        board->addPage();
        QVERIFY(board->waitForStore(kWaitMs));
        QCOMPARE(board->pageNumber(), 3);
        QCOMPARE(board->pageCount(), 4);
        QCOMPARE(layer(*board)->graphicCount(), 0);
        QCOMPARE(sqliteRows(TestStore::databaseFile(),
                            QStringLiteral("select number from Ink where canvasId = %1").arg(third)),
                 QStringList{"4"});
        play(*board, QStringLiteral("ds"));
    }
    // After a restart the pages come back in their order: 1, 2, the new one, the old third.
    auto board = openBoard();
    QCOMPARE(board->pageCount(), 4);
    const int expected[] = {1, 2, 1, 3};
    for (int n = 1; n <= 4; ++n) {
        board->skipPage(n);
        QVERIFY(board->waitForStore(kWaitMs));
        QCOMPARE(layer(*board)->graphicCount(), expected[n - 1]);
    }
}

void tst_Whiteboard_PageVModel::failedSaveKeepsPageEdited_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only database") << "QSQLITE_OPEN_READONLY" << "";
    QTest::newRow("rows refused after the page row was written")
        << "" << "create trigger refuse before insert on InkOperation begin select raise(abort, 'refused'); end;";
}

void tst_Whiteboard_PageVModel::failedSaveKeepsPageEdited()
{
    QFETCH(QString, options);
    QFETCH(QString, fault);
    if (!fault.isEmpty())
        QVERIFY(sqliteRows(TestStore::databaseFile(), fault).isEmpty());

    Notice_Floating notice;
    QSignalSpy notices(&notice, &Notice_Floating::notify);
    {
        auto board = openBoard(options);
        board->setNotice(&notice);
        play(*board, QStringLiteral("dds"));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(2).toInt(), int(Notice_Floating::Error));
        QVERIFY(board->currentCanvas()->edit());
        QCOMPARE(board->canvasEditCount(), 1);
        QCOMPARE(board->currentCanvas()->number(), QString());
        // Nothing of the page reached the disk, not even its page row.
        QCOMPARE(sqliteRows(TestStore::databaseFile(), QStringLiteral("select count(*) from Ink")), QStringList{"0"});
        QCOMPARE(storedRows(), QString());

        if (fault.isEmpty())
            board->setStore(TestStore::databaseFile());
        else
            sqliteRows(TestStore::databaseFile(), QStringLiteral("drop trigger refuse"));
        // Once the database takes writes again, the same page saves whole.
        play(*board, QStringLiteral("s"));
        QCOMPARE(notices.count(), 1);
        QVERIFY(!board->currentCanvas()->edit());
        QCOMPARE(board->currentCanvas()->number().size(), 21);
    }
    QCOMPARE(storedRows(), QStringLiteral("1|0 2|0"));
}

void tst_Whiteboard_PageVModel::canvasIds_data()
{
    QTest::addColumn<QList<qlonglong>>("clock");
    QTest::addColumn<qlonglong>("seed");
    QTest::addColumn<QList<qlonglong>>("ids");   // milliseconds part << 14 | counter, as (ms, counter)

    const qlonglong t = 1700000000000;
    QTest::newRow("same millisecond counts") << QList<qlonglong>{t, t} << 0LL << QList<qlonglong>{t, 0, t, 1};
    QTest::newRow("clock set back keeps increasing")
        << QList<qlonglong>{t, t - 5000} << 0LL << QList<qlonglong>{t, 0, t, 1};
    QTest::newRow("seed of a later run ahead of the clock")
        << QList<qlonglong>{t} << ((t + 10) << 14 | 3) << QList<qlonglong>{t + 10, 1};
}

void tst_Whiteboard_PageVModel::canvasIds()
{
    QFETCH(QList<qlonglong>, clock);
    QFETCH(qlonglong, seed);
    QFETCH(QList<qlonglong>, ids);
    int at = 0;
    CanvasIdGenerator ids1([&] { return clock.at(std::min(at++, int(clock.size()) - 1)); });
    ids1.seed(seed);
    for (int i = 0; i < ids.size() / 2; ++i)
        QCOMPARE(ids1.next(), (ids.at(2 * i) << 14) | ids.at(2 * i + 1));

    // The 10 001st key within one millisecond moves on to the next millisecond.
    CanvasIdGenerator same([] { return qint64(1000); });
    qlonglong last = 0;
    for (int i = 0; i < 10001; ++i)
        last = same.next();
    QCOMPARE(last, qlonglong(1001) << 14);
}

void tst_Whiteboard_PageVModel::editsDuringSaveStayEdited()
{
    auto board = openBoard();
    play(*board, QStringLiteral("dd"));
    board->savePage();
    play(*board, QStringLiteral("d"));
    QVERIFY(board->waitForStore(kWaitMs));
    // The stroke drawn while the save ran is not stored: the page stays edited.
    QCOMPARE(storedRows(), QStringLiteral("1|0 2|0"));
    QVERIFY(board->currentCanvas()->edit());
    QCOMPARE(board->canvasEditCount(), 1);

    // A save asked while one runs follows it, planned from what the first stored and from the
    // page as it is then.
    board->savePage();
    play(*board, QStringLiteral("du"));
    board->savePage();
    QVERIFY(board->waitForStore(kWaitMs));
    QCOMPARE(storedRows(), QStringLiteral("1|0 2|0 3|0 4|1"));
    QCOMPARE(board->canvasEditCount(), 0);
}

void tst_Whiteboard_PageVModel::unreadableRowIsSkipped_data()
{
    QTest::addColumn<QByteArray>("head");  // the 16-byte head of the row put in as record 2
    QTest::newRow("unknown kind") << QByteArray::fromHex("00000009000000020000000000000001");
    QTest::newRow("unknown edit subtype") << QByteArray::fromHex("00000002000000020000000000000009");
    QTest::newRow("shorter than its head") << QByteArray::fromHex("0000000100000002");
}

void tst_Whiteboard_PageVModel::unreadableRowIsSkipped()
{
    QFETCH(QByteArray, head);
    {
        auto board = openBoard();
        play(*board, QStringLiteral("ddds"));
    }
    QString data;
    QVERIFY(AesCrypto().encrypt(QString::fromLatin1(head.toBase64()), data, AppSettings::inkKey()));
    QVERIFY(sqliteRows(TestStore::databaseFile(),
                       QStringLiteral("update InkOperation set data = '%1' where operationNumber = 2").arg(data))
                .isEmpty());
    auto board = openBoard();
    QCOMPARE(layer(*board)->graphicCount(), 2);
    QCOMPARE(layer(*board)->undoCount(), 2);
    QCOMPARE(board->canvasEditCount(), 0);
}

void tst_Whiteboard_PageVModel::deletingPages()
{
    auto board = openBoard();
    play(*board, QStringLiteral("dds"));
    board->addPage();
    play(*board, QStringLiteral("ddds"));
    board->addPage();
    play(*board, QStringLiteral("d"));
    QCOMPARE(board->pageCount(), 3);
    QCOMPARE(board->canvasEditCount(), 1);
    const QString counts = QStringLiteral("select (select count(*) from Ink) || ' ' || (select count(*) from InkOperation)");

    // A page never saved touches no rows; its unsaved edits leave the count.
    board->deletePage();
    QVERIFY(board->waitForStore(kWaitMs));
    QCOMPARE(board->canvasEditCount(), 0);
    QCOMPARE(board->pageNumber(), 2);
    QCOMPARE(layer(*board)->graphicCount(), 3);
    QCOMPARE(sqliteRows(TestStore::databaseFile(), counts), QStringList{"2 5"});

    // A saved page takes its page row and all its records along.
    board->deletePage();
    QVERIFY(board->waitForStore(kWaitMs));
    QCOMPARE(board->pageCount(), 1);
    QCOMPARE(layer(*board)->graphicCount(), 2);
    QCOMPARE(sqliteRows(TestStore::databaseFile(), counts), QStringList{"1 2"});

    // The last page stays.
    board->deletePage();
    QCOMPARE(board->pageCount(), 1);

    // A page deleted while its first save runs leaves no rows behind.
    board->addPage();
    play(*board, QStringLiteral("d"));
    board->savePage();
    board->deletePage();
    QVERIFY(board->waitForStore(kWaitMs));
    QCOMPARE(board->pageCount(), 1);
    QCOMPARE(board->canvasEditCount(), 0);
    QCOMPARE(sqliteRows(TestStore::databaseFile(), counts), QStringList{"1 2"});
}

void tst_Whiteboard_PageVModel::pageLimits()
{
    auto board = openBoard();
    for (int i = 0; i < 120; ++i)
        board->addPage();
    QVERIFY(board->waitForStore(kWaitMs));
    QCOMPARE(board->pageCount(), board->maxPageCount());
    QCOMPARE(board->pageNumber(), board->maxPageCount());
    for (int n : {0, board->maxPageCount() + 1, board->pageNumber()}) {
        board->skipPage(n);
        QCOMPARE(board->pageNumber(), board->maxPageCount());
    }
    board->nextPage();
    QCOMPARE(board->pageNumber(), board->maxPageCount());
    // Pages that were never drawn on write nothing.
    board->saveAll();
    QVERIFY(board->waitForStore(kWaitMs));
    QCOMPARE(sqliteRows(TestStore::databaseFile(), QStringLiteral("select count(*) from Ink")), QStringList{"0"});
}

void tst_Whiteboard_PageVModel::playGapSetting_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("interval");
    QTest::newRow("499 applied") << "499" << 499;
    QTest::newRow("500 is out of range") << "500" << int(InkPlayer::kDefaultInterval);
    QTest::newRow("0 is out of range") << "0" << int(InkPlayer::kDefaultInterval);
    QTest::newRow("not a number") << "fast" << int(InkPlayer::kDefaultInterval);
}

void tst_Whiteboard_PageVModel::playGapSetting()
{
    QFETCH(QString, stored);
    QFETCH(int, interval);
    using Keys = ConfigHelper::WhiteboardInfoTypes;
    QVERIFY(ConfigHelper::of<Keys>()->write(Keys::PlayGap, stored, true));
    Whiteboard_PageVModel::resetRenumbering();
    Whiteboard_PageVModel board;
    board.setStore(TestStore::databaseFile());
    board.componentLoad();
    QVERIFY(board.waitForStore(kWaitMs));
    QCOMPARE(board.ink()->inkPlayer()->playInterval(), interval);

    // A run of changes writes the setting once, after the last.
    board.editPlayGap(120);
    board.editPlayGap(130);
    QCOMPARE(ConfigHelper::of<Keys>()->read(Keys::PlayGap), stored);
    QTRY_COMPARE(ConfigHelper::of<Keys>()->read(Keys::PlayGap), QStringLiteral("130"));
}

QTEST_MAIN(tst_Whiteboard_PageVModel)
#include "tst_Whiteboard_PageVModel.moc"
