#include "InkFixture.h"

#include "CountingInkPainter.h"
#include "board/graphics/GraphicStroke.h"
#include "board/ink/IInkObserver.h"
#include "board/ink/InkManager.h"
#include "board/ink/OperationBasicEdit.h"
#include "board/ink/OperationDelete.h"

#include <QtTest>

#include <cmath>

using namespace InkFixture;

namespace {

class CountingObserver : public IInkObserver
{
public:
    void inkEdited(int inkIndex) override { edited.append(inkIndex); }
    QList<int> edited;
};

// A page of n layers, the first current; every layer editable when asked.
struct Page
{
    explicit Page(int layers = 1, bool editable = false)
    {
        QList<InkItem *> items;
        for (int i = 0; i < layers; ++i) {
            items.append(new InkItem);
            items.last()->setEditable(editable);
        }
        ink.appendInkItems(items);
        ink.setPainter(&painter);
        ink.setInkObserver(&observer);
    }
    InkItem &layer(int i = 0) { return *ink.layers().at(i); }

    // A pen gesture through the points (ink units).
    void drag(const QList<QPointF> &points)
    {
        ink.pointerPress(points.first(), 1.0);
        for (int i = 1; i < points.size(); ++i)
            ink.pointerMove(QLineF(points.at(i - 1), points.at(i)), 1.0);
        ink.pointerRelease();
    }

    InkManager ink;
    CountingInkPainter painter;
    CountingObserver observer;
};

template<typename Record>
Record *top(InkItem &layer)
{
    return layer.undoStack().empty() ? nullptr : dynamic_cast<Record *>(layer.undoStack().back().get());
}

} // namespace

class tst_InkGestures : public QObject
{
    Q_OBJECT

private slots:
    // Each tool leaves one graphic and one Add record of its own kind; a pen tap leaves nothing.
    void drawing_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<int>("graphics");
        QTest::addColumn<int>("kind");
        QTest::newRow("pen tap") << 1 << QList<QPointF> {{40, 40}} << 0 << 0;
        QTest::newRow("pen stroke") << 1 << QList<QPointF> {{40, 40}, {60, 45}, {90, 50}} << 1 << int(KindStroke);
        QTest::newRow("line") << 2 << QList<QPointF> {{40, 40}, {90, 80}} << 1 << int(KindLine);
        QTest::newRow("arrow") << 3 << QList<QPointF> {{40, 40}, {90, 80}} << 1 << int(KindLine);
        QTest::newRow("ellipse") << 8 << QList<QPointF> {{40, 40}, {90, 80}} << 1 << int(KindRectangle);
        QTest::newRow("mosaic") << 10 << QList<QPointF> {{40, 40}, {90, 80}} << 1 << int(KindMosaic);
        QTest::newRow("no such tool") << 5 << QList<QPointF> {{40, 40}, {90, 80}} << 0 << 0;
    }
    void drawing()
    {
        QFETCH(int, tool);
        QFETCH(QList<QPointF>, points);
        QFETCH(int, graphics);
        QFETCH(int, kind);
        Page page;
        page.ink.menuShape()->setShapeDrawAndReselect(false);
        page.ink.setGraphicType(tool);
        page.drag(points);
        QCOMPARE(page.layer().graphicCount(), graphics);
        QCOMPARE(page.layer().undoCount(), graphics);
        QCOMPARE(page.layer().model()->rowCount(), graphics);
        QCOMPARE(page.observer.edited.size(), graphics);
        QVERIFY(!page.ink.liveGraphic());
        if (graphics) {
            QCOMPARE(page.layer().graphics().first()->kind(), kind);
            QCOMPARE(page.layer().undoStack().back()->extra(), tool);
            // The record makes the same graphic again.
            page.layer().undo(false);
            page.layer().redo(false);
            QCOMPARE(page.layer().graphicCount(), 1);
        }
    }

    // A shape drawn with "draw and reselect" hands the tool back to the pen and stays selected
    // with its frame shown; without it the tool stays.
    void shapeReselect_data()
    {
        QTest::addColumn<bool>("reselect");
        QTest::addColumn<int>("toolAfter");
        QTest::newRow("reselect") << true << 1;
        QTest::newRow("keep tool") << false << 6;
    }
    void shapeReselect()
    {
        QFETCH(bool, reselect);
        QFETCH(int, toolAfter);
        Page page;
        page.ink.menuShape()->setShapeDrawAndReselect(reselect);
        page.ink.menuShape()->setFillColor(QStringLiteral("#22b14c"));
        page.ink.setGraphicType(6);
        page.drag({{40, 40}, {120, 100}});
        QCOMPARE(page.ink.graphicType(), toolAfter);
        QCOMPARE(page.layer().selectedIndex(), 0);
        QCOMPARE(page.layer().selectedGraphic(), page.layer().graphics().first());
        QVERIFY(page.ink.dragRectangle()->displayed());
        QCOMPARE(page.ink.dragRectangle()->width(), 80.0);
        QCOMPARE(page.ink.dragGraphicBar()->fillColor(), QStringLiteral("#22b14c"));
        auto *add = top<OperationAddRectangle>(page.layer());
        QVERIFY(add);
        QCOMPARE(add->fillColour(), 0xFF22B14Cu);
    }

    // A stroke that reaches the stored point limit is recorded and goes on as a new stroke from
    // its last point, so a very long gesture is never cut short.
    void fullStrokeContinues()
    {
        Page page;
        const int moves = GraphicStroke::kMaxPoints + 9;
        page.ink.pointerPress(QPointF(0, 0), 1.0);
        QPointF last(0, 0);
        for (int i = 1; i <= moves; ++i) {
            const QPointF next(i % 400, i / 400);
            page.ink.pointerMove(QLineF(last, next), 1.0);
            last = next;
        }
        page.ink.pointerRelease();
        QCOMPARE(page.layer().graphicCount(), 2);
        QCOMPARE(page.layer().undoCount(), 2);
        auto *first = static_cast<GraphicStroke *>(page.layer().graphics().at(0));
        auto *second = static_cast<GraphicStroke *>(page.layer().graphics().at(1));
        QCOMPARE(first->pointCount(), GraphicStroke::kMaxPoints);
        QCOMPARE(second->pointCount(), moves + 1 - GraphicStroke::kMaxPoints + 1);
        QCOMPARE(second->points().first(), first->points().last());
        QCOMPARE(page.layer().model()->rowCount(), 2);
    }

    // One eraser gesture across three strokes, crossed bottom row first, is one record whose
    // rows ascend; a sweep over nothing records nothing; a press with the eraser draws nothing.
    void eraserAcrossRows()
    {
        Page page;
        for (int y : {20, 60, 100})
            page.drag({{10, double(y)}, {50, double(y)}, {90, double(y)}});
        page.observer.edited.clear();
        page.ink.menuEraser()->setIsEraser(true);
        page.ink.menuEraser()->setEraserSize(10);

        page.drag({{150, 10}, {150, 110}});
        QCOMPARE(page.layer().undoCount(), 3);
        QVERIFY(page.observer.edited.isEmpty());

        page.drag({{50, 110}, {50, 80}, {50, 40}, {50, 5}});
        QCOMPARE(page.layer().undoCount(), 4);
        QCOMPARE(page.layer().graphicCount(), 3);
        auto *erased = top<OperationEditEraser>(page.layer());
        QVERIFY(erased);
        QCOMPARE(erased->rows(), (QList<int> {0, 1, 2}));
        QCOMPARE(erased->widths(), (QList<int> {10, 10, 10}));
        QCOMPARE(erased->group(), 0);
        QCOMPARE(page.observer.edited, (QList<int> {0}));

        const QStringList erasedState = state(page.layer());
        page.ink.undo();
        QVERIFY(state(page.layer()) != erasedState);
        page.ink.redo();
        QCOMPARE(state(page.layer()), erasedState);
    }

    // An eraser gesture over two editable layers links both records with a new group, and
    // undoing one undoes both; a gesture over one layer alone takes group 0 and undoes alone.
    void eraserGroups()
    {
        Page page(2, true);
        page.drag({{10, 20}, {50, 20}, {90, 20}});
        page.ink.inkItemSelect(1);
        page.drag({{10, 60}, {50, 60}, {90, 60}});
        page.ink.inkItemSelect(0);
        page.ink.menuEraser()->setIsEraser(true);
        page.ink.menuEraser()->setEraserSize(10);

        page.drag({{50, 5}, {50, 40}, {50, 80}});
        QCOMPARE(page.layer(0).undoTopGroup(), 1);
        QCOMPARE(page.layer(1).undoTopGroup(), 1);
        page.ink.undo();
        QCOMPARE(page.layer(0).undoCount(), 1);
        QCOMPARE(page.layer(1).undoCount(), 1);
        page.ink.redo();
        QCOMPARE(page.layer(1).undoCount(), 2);

        page.layer(1).setEditable(false);
        page.drag({{30, 5}, {30, 40}});
        QCOMPARE(page.layer(0).undoTopGroup(), 0);
        page.ink.undo();
        QCOMPARE(page.layer(0).undoCount(), 2);
        QCOMPARE(page.layer(1).undoCount(), 2);
    }

    // Moving with copy on leaves the source untouched and selected and adds a displaced clone
    // in one record; undo takes the clone away.
    void copyDrag()
    {
        Page page;
        fillThree(page.layer());
        page.ink.setGraphicType(0);
        QCOMPARE(page.ink.selectPress(QPointF(140, 60)), 0);
        QCOMPARE(page.layer().selectedIndex(), 2);
        page.ink.selectCopyChanged(0);
        QVERIFY(page.ink.dragGraphicBar()->isCopy());
        const QString source = describe(page.layer().graphics().at(2));
        const int before = page.layer().undoCount();

        page.ink.selectMove(0, 0, 0, 0);
        page.ink.selectMove(0, 20, 10, 1);
        page.ink.selectMove(0, 5, 5, 2);
        page.ink.selectMove(0, 0, 0, 0);
        QCOMPARE(page.layer().graphicCount(), 4);
        QCOMPARE(page.layer().undoCount(), before + 1);
        QCOMPARE(page.layer().model()->rowCount(), 4);
        QCOMPARE(describe(page.layer().graphics().at(2)), source);
        QCOMPARE(page.layer().selectedIndex(), 2);
        const GraphicBasic *clone = page.layer().graphics().at(3);
        QCOMPARE(clone->bounds().topLeft(), page.layer().graphics().at(2)->bounds().topLeft() + QPointF(25, 15));
        QVERIFY(!page.ink.dragGraphicBar()->isCopy());

        page.ink.undo();
        QCOMPARE(page.layer().graphicCount(), 3);
        QCOMPARE(describe(page.layer().graphics().at(2)), source);
    }

    // A move records the end position (also a press without a move); a corner drag records
    // the new rectangle and keeps sides at 10 at least.
    void moveAndResize()
    {
        Page page;
        fillThree(page.layer());
        page.ink.toSelect(0, 2);
        page.ink.selectMove(0, 0, 0, 0);
        page.ink.selectMove(0, 0, 0, 0);
        QVERIFY(top<OperationEditPosition>(page.layer()));
        const int afterEmptyMove = page.layer().undoCount();

        page.ink.selectMove(0, 0, 0, 0);
        page.ink.selectMove(0, 10, 20, 1);
        page.ink.selectMove(0, 0, 0, 0);
        auto *moved = top<OperationEditPosition>(page.layer());
        QVERIFY(moved);
        QCOMPARE(page.layer().undoCount(), afterEmptyMove + 1);
        QCOMPARE(QPointF(moved->x(), moved->y()), page.layer().graphics().at(2)->bounds().topLeft());

        page.ink.selectDiagResize(0, false, 0, false, 0, 0);
        page.ink.selectDiagResize(0, false, -100, false, 30, 1);
        page.ink.selectDiagResize(0, false, 0, false, 0, 0);
        auto *diag = top<OperationEditDiag>(page.layer());
        QVERIFY(diag);
        QCOMPARE(diag->rect().width(), 10.0);
        QCOMPARE(diag->rect().height(), 70.0);
        QCOMPARE(diag->rect().topLeft(), QPointF(120, 60));
    }

    // A turn that comes back to where it started records nothing; a real turn records the
    // angle; strokes do not turn.
    void rotation()
    {
        Page page;
        fillThree(page.layer());
        page.ink.toSelect(0, 2);
        const QPointF handle(page.ink.dragRectangle()->rotationX(), page.ink.dragRectangle()->rotationY());
        const int before = page.layer().undoCount();
        page.ink.selectRotation(0, handle.x(), handle.y(), 0);
        page.ink.selectRotation(0, 200, 60, 1);
        page.ink.selectRotation(0, handle.x(), handle.y(), 2);
        page.ink.selectRotation(0, handle.x(), handle.y(), 0);
        QCOMPARE(page.layer().undoCount(), before);

        page.ink.selectRotation(0, handle.x(), handle.y(), 0);
        page.ink.selectRotation(0, 200, 60, 1);
        page.ink.selectRotation(0, 200, 60, 0);
        auto *turned = top<OperationEditRotaion>(page.layer());
        QVERIFY(turned);
        QCOMPARE(turned->rotation(), 90.0);

        page.ink.selectSpin(0, 90);
        page.ink.selectSpinCompleted(0);
        QCOMPARE(page.layer().undoCount(), before + 1);
        page.ink.selectSpin(0, std::nan(""));
        page.ink.selectSpinCompleted(0);
        QCOMPARE(top<OperationEditRotaion>(page.layer())->rotation(), 180.0);

        page.ink.toSelect(0, 0);
        const int strokeBefore = page.layer().undoCount();
        page.ink.selectRotation(0, 0, 0, 0);
        page.ink.selectRotation(0, 100, 100, 1);
        page.ink.selectRotation(0, 100, 100, 0);
        QCOMPARE(page.layer().undoCount(), strokeBefore);
        QVERIFY(!page.ink.dragRectangle()->canRotation());
    }

    // Dragging an end of a line records where that end went.
    void endPoint()
    {
        Page page;
        fillThree(page.layer());
        page.ink.toSelect(0, 1);
        QVERIFY(page.ink.dragLine()->displayed());
        page.ink.selectPoint2(0, 0, 0, 0);
        page.ink.selectPoint2(0, 10, -20, 1);
        page.ink.selectPoint2(0, 0, 0, 0);
        auto *dot = top<OperationEditDot>(page.layer());
        QVERIFY(dot);
        QCOMPARE(dot->which(), 2);
        QCOMPARE(dot->point(), QPointF(160, 70));
    }

    // Three border colours and one completion give one edit and one word to the page; a colour
    // changed and changed back gives none.
    void borderEdits()
    {
        Page page;
        fillThree(page.layer());
        page.ink.toSelect(0, 2);
        const int before = page.layer().undoCount();
        page.ink.selectBorderColor(0, QStringLiteral("#000000"));
        page.ink.selectBorderColor(0, QStringLiteral("#ffffff"));
        page.ink.selectBorderColor(0, QStringLiteral("#ed1c24"));
        page.observer.edited.clear();
        page.ink.selectBorderCompleted(0);
        QCOMPARE(page.layer().undoCount(), before + 1);
        QCOMPARE(top<OperationEditPen>(page.layer())->colour(), 0xFFED1C24u);
        QCOMPARE(page.observer.edited, (QList<int> {0}));
        QCOMPARE(page.ink.menuShape()->borderColor(), QStringLiteral("#ed1c24"));

        page.ink.selectBorderColor(0, QStringLiteral("#000000"));
        page.ink.selectBorderColor(0, QStringLiteral("#ed1c24"));
        page.ink.selectBorderCompleted(0);
        QCOMPARE(page.layer().undoCount(), before + 1);

        // A width change completes when the next selection is made.
        page.ink.selectBorderWidth(0, 12);
        page.ink.toSelect(0, 0);
        QCOMPARE(top<OperationEditPen>(page.layer())->width(), 12);
        QCOMPARE(page.layer().undoCount(), before + 2);
    }

    // A fill on a stroke changes nothing and is dropped at completion, so a later fill of a
    // rectangle records the rectangle's row.
    void fillOnlyRectangles()
    {
        Page page;
        fillThree(page.layer());
        page.ink.toSelect(0, 0);
        const QString stroke = describe(page.layer().graphics().at(0));
        const int before = page.layer().undoCount();
        page.ink.selectFillColor(0, QStringLiteral("#000000"));
        QCOMPARE(describe(page.layer().graphics().at(0)), stroke);
        page.ink.selectFillCompleted(0);
        QCOMPARE(page.layer().undoCount(), before);

        page.ink.toSelect(0, 2);
        page.ink.selectFillColor(0, QStringLiteral("#000000"));
        page.ink.selectFillCompleted(0);
        auto *fill = top<OperationEditFill>(page.layer());
        QVERIFY(fill);
        QCOMPARE(fill->graphicIndex(), 2);
        QCOMPARE(fill->colour(), 0xFF000000u);
    }

    // Stacking moves are recorded once from the first row to the last; there and back is none.
    void level()
    {
        Page page;
        fillThree(page.layer());
        page.ink.toSelect(0, 0);
        const int before = page.layer().undoCount();
        page.ink.selectLevel(0, 2);
        page.ink.selectLevel(0, 0);
        page.ink.selectLevelCompleted(0);
        QCOMPARE(page.layer().undoCount(), before);

        const GraphicBasic *stroke = page.layer().graphics().at(0);
        page.ink.selectLevel(0, 1);
        page.ink.selectLevel(0, 2);
        page.ink.selectLevelCompleted(0);
        QCOMPARE(page.layer().undoCount(), before + 1);
        QCOMPARE(page.layer().graphics().at(2), stroke);
        QCOMPARE(page.layer().undoStack().back()->graphicIndex(), 0);
        QCOMPARE(page.layer().undoStack().back()->extra(), 2);
    }

    // Alignment in a 200 by 100 area of a graphic whose box is given.
    void alignment_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QPointF>("at");
        QTest::newRow("left from 0.005") << "toLeft" << QRectF(0.005, 30, 40, 20) << true << QPointF(0, 30);
        QTest::newRow("left at 0") << "toLeft" << QRectF(0, 30, 40, 20) << false << QPointF(0, 30);
        QTest::newRow("right within 0.01") << "toRight" << QRectF(159.995, 30, 40, 20) << false
                                           << QPointF(159.995, 30);
        QTest::newRow("bottom") << "toBottom" << QRectF(10, 30, 40, 20) << true << QPointF(10, 80);
        QTest::newRow("centre") << "toCenter" << QRectF(10, 10, 40, 20) << true << QPointF(80, 40);
        QTest::newRow("centre of a wide graphic: vertical only")
            << "toCenter" << QRectF(-10, 10, 220, 20) << true << QPointF(-10, 40);
        QTest::newRow("side: equally far goes left") << "toSide" << QRectF(30, 30, 140, 40) << true << QPointF(0, 30);
        QTest::newRow("side: nearest is the bottom") << "toSide" << QRectF(80, 70, 40, 20) << true << QPointF(80, 80);
    }
    void alignment()
    {
        QFETCH(QString, call);
        QFETCH(QRectF, box);
        QFETCH(bool, moved);
        QFETCH(QPointF, at);
        Page page;
        // A rectangle whose drawn box is exactly the given box (its border lies inside).
        applyRecord(page.layer(), rectRecord(page.layer(), box));
        GraphicBasic *g = page.layer().graphics().first();
        g->moveBy(box.x() - g->boundX, box.y() - g->boundY, false);
        const QSizeF size = g->bounds().size();
        const int before = page.layer().undoCount();
        QMetaObject::invokeMethod(&page.ink, call.toLatin1().constData(), Q_ARG(int, 0), Q_ARG(int, 0),
                                  Q_ARG(int, 200 - int(size.width()) + int(box.width())), Q_ARG(int, 100));
        QCOMPARE(page.layer().undoCount(), before + (moved ? 1 : 0));
        QVERIFY(std::abs(g->boundX - at.x()) < 1e-9);
        QVERIFY(std::abs(g->boundY - at.y()) < 1e-9);
    }

    // Deleting a row under the selection keeps the same graphic selected; undo brings the
    // deleted one back to its row.
    void deleteRows()
    {
        Page page;
        fillThree(page.layer());
        page.ink.toSelect(0, 2);
        const GraphicBasic *rect = page.layer().graphics().at(2);
        const GraphicBasic *stroke = page.layer().graphics().at(0);
        page.ink.toDelete(0, 0);
        QCOMPARE(page.layer().selectedIndex(), 1);
        QCOMPARE(page.layer().selectedGraphic(), rect);
        QVERIFY(top<OperationDelete>(page.layer()));
        page.ink.selectDelete(0);
        QCOMPARE(page.layer().graphicCount(), 1);
        QCOMPARE(page.ink.selectedItemIndex(), -1);
        page.ink.undo();
        page.ink.undo();
        QCOMPARE(page.layer().graphics().at(0), stroke);
        QCOMPARE(page.layer().graphicCount(), 3);
    }

    // Combining layers moves the merged layers' graphics and trash to the target, so that their
    // Delete records still bring their graphics back after the merge.
    void combineKeepsTrash()
    {
        Page page(2);
        fillThree(page.layer(0));
        fillThree(page.layer(1));
        page.ink.toDelete(1, 1);
        const GraphicBasic *deleted = page.layer(1).trash().first();
        page.layer(0).setChecked(true);
        page.layer(1).setChecked(true);
        page.ink.inkTestCombine();
        QCOMPARE(page.ink.layerCount(), 1);
        InkItem &target = page.layer(0);
        QCOMPARE(target.graphicCount(), 5);
        QCOMPARE(target.trash(), (GraphicList {const_cast<GraphicBasic *>(deleted)}));
        QCOMPARE(target.undoCount(), 7);
        page.ink.undo();
        QCOMPARE(target.graphicCount(), 6);
        QCOMPARE(target.graphics().at(4), deleted);
        QVERIFY(target.trash().isEmpty());
        while (target.undoCount() > 0)
            page.ink.undo();
        QCOMPARE(target.graphicCount(), 0);
    }

    // Nothing edits while the player plays.
    void blockedWhilePlaying()
    {
        Page page;
        fillThree(page.layer());
        const int before = page.layer().undoCount();
        page.ink.inkPlayer()->play();
        QVERIFY(page.ink.playing());
        page.ink.toSelect(0, 2);
        page.ink.selectDelete(0);
        page.ink.toLeft(0, 2, 200, 100);
        page.ink.undo();
        QCOMPARE(page.ink.selectPress(QPointF(140, 60)), -1);
        page.ink.inkPlayer()->stop();
        QCOMPARE(page.layer().undoCount(), before);
        QCOMPARE(page.layer().graphicCount(), 3);
    }

    // A new stroke point asks the surface to repaint the area around it only; the finished
    // stroke is handed over as such.
    void repaintFollowsChange()
    {
        struct AreaPainter : IInkPainter
        {
            void update() override { ++full; }
            void updateLive(const QRectF &area) override { areas.append(area); }
            void updateCommitted(const GraphicBasic *g) override { committed.append(g); }
            int full = 0;
            QList<QRectF> areas;
            QList<const GraphicBasic *> committed;
        } surface;
        Page page;
        page.ink.setPainter(&surface);
        page.drag({{100, 100}, {110, 100}, {120, 104}});
        QCOMPARE(surface.full, 0);
        QCOMPARE(surface.areas.size(), 3);
        for (const QRectF &area : surface.areas)
            QVERIFY2(area.width() < 40 && area.height() < 40, qPrintable(QString::number(area.width())));
        QCOMPARE(surface.committed, (QList<const GraphicBasic *> {page.layer().graphics().first()}));
        page.ink.undo();
        QCOMPARE(surface.full, 1);
    }
};

QTEST_MAIN(tst_InkGestures)
#include "tst_InkGestures.moc"
