#include "EraserSweep.h"
#include "board/graphics/GraphicGeometry.h"
#include "board/graphics/GraphicMosaicStroke.h"
#include "board/graphics/GraphicStroke.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<GraphicStroke> horizontalStroke(int points, int width = 10, double y = 50)
{
    auto g = std::make_unique<GraphicStroke>();
    g->setColor(0xFF000000u);
    g->setWidth(width);
    for (int i = 0; i < points; ++i)
        g->addPoint(QPointF(10 + i * 5, y), 1.0);
    g->finish();
    return g;
}

int separatePieces(const QPainterPath &path)
{
    return path.simplified().toFillPolygons().size();
}

} // namespace

// The pressure stroke: chunks of 20 segments, erasing with undo and redo, moves, pen colour,
// quarter turns, clones and the point limit of a stored stroke.
class tst_GraphicStroke : public QObject
{
    Q_OBJECT

private slots:
    void chunks_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("chunks");
        QTest::newRow("1 point draws nothing") << 1 << 0;
        QTest::newRow("2 points") << 2 << 1;
        QTest::newRow("21 points fill one chunk") << 21 << 1;
        QTest::newRow("22 points open the second") << 22 << 2;
        QTest::newRow("41 points give 2 chunks") << 41 << 2;
        QTest::newRow("42 points give 3 chunks") << 42 << 3;
    }
    void chunks()
    {
        QFETCH(int, points);
        QFETCH(int, chunks);
        const auto g = horizontalStroke(points);
        QCOMPARE(g->chunks().size(), chunks);
        QCOMPARE(g->pointCount(), points);
        QCOMPARE(g->kind(), 1);
        if (points == 1) {
            QCOMPARE(g->bounds(), QRectF());
        } else {
            // Bounds: the whole brush, half a width beyond the first and last points.
            const QRectF b = g->bounds();
            QVERIFY(std::abs(b.left() - 5) < 0.01 && std::abs(b.right() - (15 + (points - 1) * 5)) < 0.01);
            QVERIFY(std::abs(b.top() - 45) < 0.01 && std::abs(b.bottom() - 55) < 0.01);
        }
    }

    // A stored stroke is rebuilt at once from its points (addPoints); it must come out as the
    // same stroke drawn point by point and finished, whether its chunks take their outlines or
    // (a hairpin between close points) the union of their pieces.
    void storedStrokeMatchesDrawnStroke_data()
    {
        QTest::addColumn<QPolygonF>("points");
        QTest::addColumn<QList<double>>("pressures");
        QPolygonF wave;
        QList<double> swelling;
        for (int i = 0; i < 45; ++i) {
            wave << QPointF(10 + 4 * i, 60 + 15 * std::sin(i / 4.0));
            swelling << 0.4 + 0.6 * std::sin(i * M_PI / 44);
        }
        QTest::newRow("wave of 3 chunks, pressure swelling") << wave << swelling;
        QTest::newRow("hairpin between close points")
            << QPolygonF({{20, 50}, {80, 50}, {82, 52}, {20, 56}, {30, 70}}) << QList<double> {1, 1, 1, 1, 1};
        QTest::newRow("one point") << QPolygonF({{20, 50}}) << QList<double> {1};
    }
    void storedStrokeMatchesDrawnStroke()
    {
        QFETCH(QPolygonF, points);
        QFETCH(QList<double>, pressures);
        GraphicStroke drawn;
        GraphicStroke stored;
        for (GraphicStroke *g : {&drawn, &stored}) {
            g->setWidth(10);
            g->setColor(0xFF000000u);
        }
        for (int i = 0; i < points.size(); ++i)
            drawn.addPoint(points[i], pressures[i]);
        drawn.finish();
        stored.addPoints(QList<QPointF>(points.begin(), points.end()), pressures);
        stored.finish();
        QCOMPARE(stored.chunks(), drawn.chunks());
        QCOMPARE(stored.bounds(), drawn.bounds());
        QCOMPARE(stored.widths(), drawn.widths());
        // A point drawn on after finishing is outlined again with the rest.
        drawn.addPoint(points.last() + QPointF(0, 30), 1.0);
        drawn.finish();
        QVERIFY(drawn.contains(points.last() + QPointF(0, 25)) || points.size() == 1);
    }

    void widthFollowsPressure()
    {
        GraphicStroke g;
        g.setWidth(6);
        g.addPoint(QPointF(0, 0), 1.0);
        g.addPoint(QPointF(100, 0), 0.5);
        QCOMPARE(g.widths(), (QList<double> {6.0, 3.0}));
        QCOMPARE(g.pressures(), (QList<double> {1.0, 0.5}));
        g.finish();
        // The brush narrows towards the end: 3 high at x = 99, 6 at x = 1.
        QVERIFY(g.contains(QPointF(1, 2.5)));
        QVERIFY(!g.contains(QPointF(99, 2.5)));
    }

    void eraseUndoRedo()
    {
        auto g = horizontalStroke(11); // x 10..60, one chunk
        sweep(*g, {QLineF(35, 0, 35, 100)}, 10);
        QCOMPARE(g->chunks().size(), 1);
        QCOMPARE(separatePieces(g->chunks().first()), 2);
        QVERIFY(!g->contains(QPointF(35, 50)));
        QCOMPARE(g->lastEraseSegments(), (QList<QLineF> {QLineF(35, 0, 35, 100)}));
        QCOMPARE(g->lastEraseCount(), 1);
        QCOMPARE(g->eraseWidths(), QList<int> {10});
        const QRectF bounds = g->bounds();

        // Erasing all of it removes the chunk; the bounds stay.
        sweep(*g, {QLineF(0, 50, 30, 50), QLineF(30, 50, 80, 50)}, 40);
        QVERIFY(g->chunks().isEmpty());
        QCOMPARE(g->lastEraseCount(), 2);
        QCOMPARE(g->bounds(), bounds);

        g->undoErase();
        QCOMPARE(g->chunks().size(), 1);
        QCOMPARE(separatePieces(g->chunks().first()), 2);
        QCOMPARE(g->lastEraseCount(), 1);
        g->undoErase();
        QVERIFY(g->contains(QPointF(35, 50)));
        QVERIFY(g->eraseSegments().isEmpty());

        g->redoErase(10, {QLineF(35, 0, 35, 100)});
        QVERIFY(!g->contains(QPointF(35, 50)));
        QVERIFY(g->contains(QPointF(20, 50)));
        QCOMPARE(g->lastEraseSegments(), (QList<QLineF> {QLineF(35, 0, 35, 100)}));

        // A new edit drops what could be redone: redo then restores nothing further.
        g->dropEraseRedo();
        g->redoErase(40, {QLineF(0, 50, 80, 50)});
        QCOMPARE(g->chunks().size(), 1);
        QCOMPARE(g->lastEraseCount(), 1);
    }

    void eraseThenMoveKeepsTheGap()
    {
        auto g = horizontalStroke(11);
        sweep(*g, {QLineF(35, 0, 35, 100)}, 10);
        g->moveBy(100, 20, true);
        g->moveBy(5, 0, true);
        g->endMove();
        QVERIFY(!g->contains(QPointF(140, 70)));
        QVERIFY(g->contains(QPointF(125, 70)));
        QCOMPARE(g->bounds().topLeft(), QPointF(110, 65));
        // The points stay where they were drawn.
        QCOMPARE(g->points().first(), QPointF(10, 50));

        g->undoMove();
        QCOMPARE(g->bounds().topLeft(), QPointF(5, 45));
        QVERIFY(!g->contains(QPointF(35, 50)));
        g->redoMove(105, 65);
        QCOMPARE(g->bounds().topLeft(), QPointF(105, 65));
        QVERIFY(!g->contains(QPointF(135, 70)));
        QVERIFY(g->contains(QPointF(120, 70)));
    }

    void penColour()
    {
        auto g = horizontalStroke(3);
        g->setPen(30, 0xFFFF0000u);
        g->setPen(30, 0xFF00FF00u);
        QVERIFY(!g->endPen(true));
        QCOMPARE(g->color(), 0xFF00FF00u);
        QCOMPARE(g->width(), 10); // a stroke's width never changes
        g->undoPen();
        QCOMPARE(g->color(), 0xFF000000u);
        g->redoPen(10, 0xFF00FF00u);
        QCOMPARE(g->color(), 0xFF00FF00u);

        // A gesture that ends on the colour it began with leaves nothing saved.
        g->setPen(10, 0xFF0000FFu);
        g->setPen(10, 0xFF00FF00u);
        QVERIFY(g->endPen(true));
        g->undoPen();
        QCOMPARE(g->color(), 0xFF000000u);
        QVERIFY(!g->endRotate(true));
    }

    void turnNinety()
    {
        auto g = horizontalStroke(3); // bounds (5, 45) to (25, 55)
        sweep(*g, {QLineF(15, 0, 15, 100)}, 4);
        g->moveBy(100, 0, true);
        g->endMove();
        g->turnNinety(1, 600, 800); // canvas 800 x 600 becomes 600 x 800
        QCOMPARE(g->points(), (QList<QPointF> {{550, 10}, {550, 15}, {550, 20}}));
        QVERIFY(std::abs(g->bounds().left() - 545) < 0.01 && std::abs(g->bounds().top() - 105) < 0.01);
        QCOMPARE(g->eraseSegments(), (QList<QLineF> {QLineF(600, 15, 500, 15)}));
        QVERIFY(!g->contains(QPointF(550, 115)));
        // Undo of the move brings the stroke where the turned canvas shows it before the move.
        g->undoMove();
        QVERIFY(std::abs(g->bounds().left() - 545) < 0.01 && std::abs(g->bounds().top() - 5) < 0.01);
        QVERIFY(g->contains(QPointF(550, 10)));
        g->undoErase();
        QVERIFY(g->contains(QPointF(550, 15)));

        // Turning back gives the same numbers again.
        g->turnNinety(-1, 800, 600);
        QCOMPARE(g->points().first(), QPointF(10, 50));
        QVERIFY(g->contains(QPointF(15, 50)));
    }

    void cloneAndClearHistory()
    {
        auto g = horizontalStroke(5);
        sweep(*g, {QLineF(20, 0, 20, 100)}, 4);
        g->setPen(10, 0xFF123456u);
        g->endPen(false);
        std::unique_ptr<GraphicBasic> c(g->clone());
        auto *copy = static_cast<GraphicStroke *>(c.get());
        QCOMPARE(copy->graphicType, GraphicTypePen);
        QCOMPARE(copy->color(), 0xFF123456u);
        QCOMPARE(copy->bounds(), g->bounds());
        QCOMPARE(copy->points(), g->points());
        QVERIFY(!copy->contains(QPointF(20, 50)));
        QVERIFY(copy->eraseSegments().isEmpty());
        copy->undoErase(); // nothing to take back in a clone
        QVERIFY(!copy->contains(QPointF(20, 50)));
        copy->undoPen();
        QCOMPARE(copy->color(), 0xFF123456u);

        g->clearHistory();
        QVERIFY(g->chunks().isEmpty());
        QCOMPARE(g->pointCount(), 0);
        g->undoErase();
        QVERIFY(g->chunks().isEmpty());
    }

    // A stored stroke counts its points in 16 bits: at the limit the stroke takes no more and
    // the drawing goes on in a new stroke that starts where the full one ended.
    void fullStrokeContinues()
    {
        auto g = std::make_unique<GraphicStroke>();
        g->setColor(0xFF112233u);
        g->setWidth(4);
        std::vector<std::unique_ptr<GraphicStroke>> finished;
        const int total = GraphicStroke::kMaxPoints + 10;
        for (int i = 0; i < total; ++i) {
            if (g->isFull()) {
                g->finish();
                auto next = g->continuation();
                finished.push_back(std::move(g));
                g = std::move(next);
            }
            g->addPoint(QPointF(i % 400, (i / 400) * 2), 1.0);
        }
        g->finish();
        QCOMPARE(int(finished.size()), 1);
        QCOMPARE(finished[0]->pointCount(), GraphicStroke::kMaxPoints);
        QCOMPARE(g->pointCount(), 11);
        QCOMPARE(g->points().first(), finished[0]->points().last());
        QCOMPARE(g->color(), 0xFF112233u);
        QCOMPARE(g->width(), 4);

        finished[0]->addPoint(QPointF(-50, -50), 1.0);
        QCOMPARE(finished[0]->pointCount(), GraphicStroke::kMaxPoints);
    }

    void fullMosaicContinues()
    {
        GraphicMosaicStroke m;
        m.setWidth(20);
        for (int i = 0; i < GraphicMosaicStroke::kMaxPoints; ++i)
            m.addPoint(QPointF(100, 100), 1.0);
        QVERIFY(m.isFull());
        m.addPoint(QPointF(300, 100), 1.0);
        QCOMPARE(m.pointCount(), GraphicMosaicStroke::kMaxPoints);
        const auto next = m.continuation();
        QCOMPARE(next->pointCount(), 1);
        QCOMPARE(next->points().first(), QPointF(100, 100));
        QCOMPARE(next->width(), 20);
    }
};

QTEST_GUILESS_MAIN(tst_GraphicStroke)
#include "tst_GraphicStroke.moc"
