#include "InkFixture.h"

#include "board/ink/InkManager.h"
#include "board/ink/OperationStore.h"
#include "board/whiteboard/InkCanvasStore.h"
#include "core/AppSettings.h"

#include <QtTest>

namespace {

// A graphic as InkFixture describes it, without its address.
QStringList shown(InkItem &layer)
{
    QStringList lines;
    for (const GraphicBasic *g : layer.graphics())
        lines << InkFixture::describe(g).section(QLatin1Char(' '), 1);
    return lines;
}

void draw(InkManager &ink, const QList<QPointF> &points)
{
    ink.pointerPress(points.first(), 1.0);
    for (int i = 1; i < points.size(); ++i)
        ink.pointerMove(QLineF(points.at(i - 1), points.at(i)), 1.0);
    ink.pointerRelease();
}

// The rows a page's layer is stored as: its done records in order, then its undone ones, the
// first undone last, marked canceled.
QVector<InkCanvasStore::StoredRow> rowsOf(InkItem &layer, int inkNumber, const QString &key)
{
    QVector<InkCanvasStore::StoredRow> rows;
    for (const std::unique_ptr<OperationBasic> &record : layer.undoStack())
        rows.append({inkNumber, record->number(), false, OperationStore::encode(*record, key)});
    const InkItem::RecordStack &redo = layer.redoStack();
    for (auto it = redo.rbegin(); it != redo.rend(); ++it)
        rows.append({inkNumber, (*it)->number(), true, OperationStore::encode(**it, key)});
    return rows;
}

} // namespace

// Pages rebuilt from their stored rows.
class tst_InkCanvasStore : public QObject
{
    Q_OBJECT

private slots:
    // A page large enough to be prepared on several threads comes back as it was stored: every
    // graphic in its place with its edits, the undone records undone, the rows that do not read
    // skipped.
    void rebuildGivesThePageThatWasStored()
    {
        InkManager ink;
        ink.inkTestAdd();
        ink.inkTestAdd();
        ink.inkItemSelect(0);
        ink.menuPen()->setPenSize(6);
        ink.setGraphicType(1);
        for (int i = 0; i < 300; ++i) {
            const double x = 10 + (i * 37) % 700;
            const double y = 10 + (i * 53) % 500;
            draw(ink, {{x, y}, {x + 15, y + 8}, {x + 30, y + 2}, {x + 45, y + 12}});
        }
        ink.setGraphicType(6);
        draw(ink, {{200, 150}, {320, 260}});
        ink.setGraphicType(0);
        ink.toSelect(0, 120);
        ink.selectMove(0, 0, 0, 0);
        ink.selectMove(0, 40, 25, 1);
        ink.selectMove(0, 0, 0, 0);
        ink.setGraphicType(1);
        ink.menuEraser()->setIsEraser(true);
        ink.menuEraser()->setEraserSize(16);
        draw(ink, {{0, 200}, {400, 230}, {720, 210}});
        ink.menuEraser()->setIsEraser(false);
        draw(ink, {{50, 50}, {90, 70}});
        ink.undo();
        ink.inkItemSelect(1);
        ink.setGraphicType(7);
        draw(ink, {{100, 100}, {180, 160}});
        ink.setGraphicType(1);
        draw(ink, {{30, 400}, {300, 380}});

        const QString key = AppSettings::inkKey();
        QVector<InkCanvasStore::StoredRow> rows = rowsOf(*ink.layers().at(0), 1, key);
        rows.append({3, 1, false, rows.first().data}); // a layer the page does not have
        rows += rowsOf(*ink.layers().at(1), 2, key);
        rows.append({2, 99, false, QStringLiteral("not a record")});

        const InkCanvasStore::LoadedPage page = InkCanvasStore::rebuild(rows, 2, key);
        QCOMPARE(page.skipped, 2);
        QCOMPARE(int(page.layers.size()), 2);
        for (int i = 0; i < 2; ++i) {
            InkItem &stored = *ink.layers().at(i);
            InkItem &loaded = *page.layers[size_t(i)];
            QCOMPARE(shown(loaded), shown(stored));
            QCOMPARE(loaded.undoCount(), stored.undoCount());
            QCOMPARE(loaded.redoCount(), stored.redoCount());
        }
        QVERIFY(ink.layers().at(0)->redoCount() == 1);
        QCOMPARE(page.marks.at(0).redoFirst, ink.layers().at(0)->redoStack().front()->number());
    }
};

QTEST_MAIN(tst_InkCanvasStore)
#include "tst_InkCanvasStore.moc"
