#include "EraserSweep.h"
#include "board/graphics/GraphicGeometry.h"
#include "board/graphics/GraphicMosaicStroke.h"

#include <QtTest>

#include <memory>

namespace {

using Keys = QList<GraphicMosaicStroke::CellKey>;

std::unique_ptr<GraphicMosaicStroke> mosaic(int width, const QList<QPointF> &points)
{
    auto m = std::make_unique<GraphicMosaicStroke>();
    m->setWidth(width);
    for (const QPointF &p : points)
        m->addPoint(p, 1.0);
    m->finish();
    return m;
}

} // namespace

// The mosaic brush: which grid cells it covers, erasing, moves and quarter turns.
class tst_GraphicMosaicStroke : public QObject
{
    Q_OBJECT

private slots:
    void cells_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<Keys>("keys");

        QTest::newRow("one point covers nothing") << 30 << QList<QPointF> {{0, 0}} << Keys {};
        QTest::newRow("width 30 from (0, 0) to (100, 0)")
            << 30 << QList<QPointF> {{0, 0}, {100, 0}}
            << Keys {{-30, -30}, {-30, 0}, {0, -30}, {0, 0}, {30, -30}, {30, 0}, {60, -30}, {60, 0}, {90, -30}, {90, 0}};
        QTest::newRow("a dot inside one cell") << 10 << QList<QPointF> {{15, 15}, {15, 15}} << Keys {{10, 10}};
        QTest::newRow("a second piece joins a cell and adds the new ones")
            << 10 << QList<QPointF> {{15, 15}, {15, 15}, {15, 35}} << Keys {{10, 10}, {10, 20}, {10, 30}};
        QTest::newRow("a brush without size has no grid") << 0 << QList<QPointF> {{0, 0}, {50, 50}} << Keys {};
    }
    void cells()
    {
        QFETCH(int, width);
        QFETCH(QList<QPointF>, points);
        QFETCH(Keys, keys);
        const auto m = mosaic(width, points);
        QCOMPARE(m->cells().keys(), keys);
        QCOMPARE(m->kind(), 4);
        QCOMPARE(m->graphicType, GraphicTypeMosaic);
        QCOMPARE(m->color(), 0u);
        for (const auto &cell : m->cells()) {
            // The covered part never leaves its square.
            QVERIFY(cell.square.boundingRect().contains(cell.covered.boundingRect().adjusted(0.01, 0.01, -0.01, -0.01)));
            QVERIFY(!cell.covered.isEmpty());
        }
    }

    void coveredPartAndBounds()
    {
        const auto m = mosaic(30, {{0, 0}, {100, 0}});
        QVERIFY(m->contains(QPointF(50, 10)));
        QVERIFY(!m->contains(QPointF(50, 20)));   // in cell (30, 0) but beyond the brush
        QVERIFY(!m->contains(QPointF(-14, 14)));  // outside the round end
        QVERIFY(std::abs(m->boundX + 15) < 1e-6 && std::abs(m->boundWidth - 130) < 1e-6);
        QVERIFY(std::abs(m->boundY + 15) < 1e-6 && std::abs(m->boundHeight - 30) < 1e-6);
    }

    void eraseMoveUndo()
    {
        auto m = mosaic(30, {{0, 0}, {100, 0}});
        const Keys drawn = m->cells().keys();
        // Clears column 60..90 completely and leaves the rest.
        sweep(*m, QLineF(75, -100, 75, 100), 30);
        QVERIFY(!m->contains(QPointF(75, 5)));
        QVERIFY(!m->cells().contains({60, 0}));
        QVERIFY(m->cells().contains({30, 0}));
        QCOMPARE(m->lastEraseSegments(), (QList<QLineF> {QLineF(75, -100, 75, 100)}));

        // Moving keeps the gap; the cells keep the keys they were drawn with.
        m->moveBy(200, 100, true);
        m->endMove();
        QVERIFY(!m->contains(QPointF(275, 105)));
        QVERIFY(m->contains(QPointF(240, 105)));
        QVERIFY(!m->cells().contains({60, 0}));
        QVERIFY(m->cells().contains({30, 0}));

        m->undoMove();
        QVERIFY(m->contains(QPointF(40, 5)));
        m->undoErase();
        QCOMPARE(m->cells().keys(), drawn);
        QVERIFY(m->contains(QPointF(75, 5)));
        m->redoErase(30, {QLineF(75, -100, 75, 100)});
        QVERIFY(!m->contains(QPointF(75, 5)));
        QCOMPARE(m->eraseCounts(), QList<int> {1});

        // Pen and rotation edits do nothing to a mosaic.
        m->setPen(5, 0xFFFF0000u);
        QVERIFY(!m->endPen(true));
        QCOMPARE(m->color(), 0u);
        m->rotate(45);
        QVERIFY(!m->endRotate(true));
    }

    void turnAndClone()
    {
        auto m = mosaic(30, {{0, 0}, {100, 0}});
        m->turnNinety(2, 800, 600);
        QCOMPARE(m->points(), (QList<QPointF> {{800, 600}, {700, 600}}));
        QVERIFY(m->contains(QPointF(750, 595)));
        QVERIFY(std::abs(m->boundX - 685) < 1e-6 && std::abs(m->boundY - 585) < 1e-6);
        QCOMPARE(m->cells().firstKey(), GraphicMosaicStroke::CellKey(-30, -30));

        std::unique_ptr<GraphicBasic> copy(m->clone());
        QVERIFY(copy->contains(QPointF(750, 595)));
        QCOMPARE(copy->bounds(), m->bounds());
        QCOMPARE(static_cast<GraphicMosaicStroke *>(copy.get())->cells().size(), 10);

        m->clearHistory();
        QVERIFY(m->cells().isEmpty());
        QCOMPARE(m->pointCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_GraphicMosaicStroke)
#include "tst_GraphicMosaicStroke.moc"
