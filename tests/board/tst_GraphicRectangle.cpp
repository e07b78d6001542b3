#include "EraserSweep.h"
#include "board/graphics/GraphicEllipse.h"
#include "board/graphics/GraphicGeometry.h"
#include "board/graphics/GraphicRectangle.h"
#include "board/graphics/GraphicRound.h"
#include "board/graphics/GraphicSquare.h"

#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<GraphicCommonRectangle> make(int type)
{
    switch (type) {
    case GraphicTypeSquare:
        return std::make_unique<GraphicSquare>();
    case GraphicTypeEllipse:
        return std::make_unique<GraphicEllipse>();
    case GraphicTypeRound:
        return std::make_unique<GraphicRound>();
    default:
        return std::make_unique<GraphicRectangle>();
    }
}

std::unique_ptr<GraphicCommonRectangle> drawn(int type, const QList<QPointF> &points, int width = 4)
{
    auto g = make(type);
    g->setWidth(width);
    g->setColor(0xFF000000u);
    g->setFillColor(0xFF00FF00u);
    for (const QPointF &p : points)
        g->addPoint(p, 1.0);
    g->finish();
    return g;
}

struct RectangleSnapshot
{
    QRectF rect;
    double rotation;
    QPolygonF outline;
    QPainterPath border;
    QPainterPath fill;
    QPainterPath cut;
    QRectF bounds;

    explicit RectangleSnapshot(const GraphicCommonRectangle &g)
        : rect(g.rect()), rotation(g.rotation()), outline(g.outline()), border(g.borderPath()), fill(g.fillPath()),
          cut(g.cutRegion()), bounds(g.bounds())
    {
    }
    bool operator==(const RectangleSnapshot &o) const
    {
        return rect == o.rect && rotation == o.rotation && outline == o.outline && border == o.border
            && fill == o.fill && cut == o.cut && bounds == o.bounds;
    }
};

} // namespace

// The rectangle family: drawing (never below 10 by 10, squares against the anchor corner),
// border and inside, rotation, resize, pen and fill edits, erasing and quarter turns.
class tst_GraphicRectangle : public QObject
{
    Q_OBJECT

private slots:
    void drawing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QRectF>("rect");

        QTest::newRow("first point: 10 by 10") << 6 << QList<QPointF> {{5, 5}} << QRectF(5, 5, 10, 10);
        QTest::newRow("rectangle narrow to the right, up") << 6 << QList<QPointF> {{100, 100}, {103, 50}}
                                                           << QRectF(100, 50, 10, 50);
        QTest::newRow("rectangle a little back stays 10 at the anchor") << 6 << QList<QPointF> {{100, 100}, {96, 140}}
                                                                         << QRectF(90, 100, 10, 40);
        QTest::newRow("square down-right") << 7 << QList<QPointF> {{0, 0}, {40, 30}} << QRectF(0, 0, 30, 30);
        QTest::newRow("square dragged past its origin: top-right stays")
            << 7 << QList<QPointF> {{0, 0}, {-40, 30}} << QRectF(-30, 0, 30, 30);
        QTest::newRow("square up-left: bottom-right stays") << 7 << QList<QPointF> {{0, 0}, {-40, -30}}
                                                            << QRectF(-30, -30, 30, 30);
        QTest::newRow("square up-right: bottom-left stays") << 7 << QList<QPointF> {{0, 0}, {30, -40}}
                                                            << QRectF(0, -30, 30, 30);
        QTest::newRow("circle up-left") << 9 << QList<QPointF> {{0, 0}, {-20, -50}} << QRectF(-20, -20, 20, 20);
        QTest::newRow("ellipse keeps its sides") << 8 << QList<QPointF> {{0, 0}, {-20, -50}}
                                                 << QRectF(-20, -50, 20, 50);
        QTest::newRow("fractional drag back keeps the anchor corner")
            << 7 << QList<QPointF> {{0.3, 0.3}, {-40.1, 20.2}} << QRectF(0.3 - 19.9, 0.3, 19.9, 19.9);
    }
    void drawing()
    {
        QFETCH(int, type);
        QFETCH(QList<QPointF>, points);
        QFETCH(QRectF, rect);
        const auto g = drawn(type, points);
        QVERIFY2(near(g->rect().topLeft(), rect.topLeft()) && near(g->rect().bottomRight(), rect.bottomRight()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(g->rect().x()).arg(g->rect().y())
                                .arg(g->rect().width()).arg(g->rect().height())));
        QCOMPARE(g->kind(), 3);
        QCOMPARE(int(g->graphicType), type);
        QCOMPARE(g->bounds(), g->rect());
        QCOMPARE(g->anchor(), points.first());
    }

    void borderAndInside_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("inside");
        QTest::newRow("15 x 15 with border 8 has no inside") << 6 << QRectF(0, 0, 15, 15) << 8 << false;
        QTest::newRow("17 x 17 with border 8 has an inside") << 6 << QRectF(0, 0, 17, 17) << 8 << true;
        QTest::newRow("wide ellipse") << 8 << QRectF(0, 0, 100, 40) << 4 << true;
        QTest::newRow("small circle, thick border") << 9 << QRectF(0, 0, 12, 12) << 6 << false;
    }
    void borderAndInside()
    {
        QFETCH(int, type);
        QFETCH(QRectF, rect);
        QFETCH(int, width);
        QFETCH(bool, inside);
        const auto g = drawn(type, {rect.topLeft(), rect.bottomRight()}, width);
        QCOMPARE(g->fillPath().isEmpty(), !inside);
        const QPointF centre = rect.center();
        QCOMPARE(g->borderPath().contains(centre), !inside);
        QCOMPARE(g->fillPath().contains(centre), inside);
        // Hit inside even without a fill colour; the corner of an ellipse is not hit.
        QVERIFY(g->contains(centre));
        QCOMPARE(g->contains(rect.topLeft() + QPointF(0.5, 0.5)), type == 6);
    }

    void rotateUndoRedoExact()
    {
        auto g = drawn(6, {{100, 100}, {200, 140}});
        sweep(*g, QLineF(150, 90, 150, 150), 6);
        const RectangleSnapshot before(*g);

        g->rotate(30);
        g->rotate(90);
        // During the gesture the outline and cut region wait for the end.
        QCOMPARE(g->outline(), before.outline);
        QVERIFY(!g->endRotate(true));
        QCOMPARE(g->rotation(), 90.0);
        QCOMPARE(g->rect(), before.rect);
        const QPolygonF turned = rotationAbout(QPointF(150, 120), 90).map(before.outline);
        for (int i = 0; i < 4; ++i)
            QVERIFY(near(g->outline()[i], turned[i]));
        QVERIFY(near(g->bounds().topLeft(), QPointF(130, 70)));
        QVERIFY(!g->contains(QPointF(130, 120)) && !g->contains(QPointF(170, 120))); // the gap turned with it
        QVERIFY(g->contains(QPointF(150, 80)));
        const RectangleSnapshot after(*g);

        g->undoRotate();
        QVERIFY(RectangleSnapshot(*g) == before);
        g->redoRotate(90);
        QVERIFY(RectangleSnapshot(*g) == after);
        g->undoRotate();
        QVERIFY(RectangleSnapshot(*g) == before);
    }

    void unchangedGesturesLeaveNothing()
    {
        auto g = drawn(8, {{0, 0}, {100, 60}});
        const RectangleSnapshot before(*g);
        g->rotate(20);
        g->rotate(0);
        QVERIFY(g->endRotate(true));
        g->undoRotate();
        QVERIFY(RectangleSnapshot(*g) == before);

        g->setPen(9, 0xFFFF0000u);
        g->setPen(4, 0xFF000000u);
        QVERIFY(g->endPen(true));
        g->undoPen(); // nothing saved
        QCOMPARE(g->width(), 4);

        g->setFill(0xFF0000FFu);
        g->setFill(0xFF00FF00u);
        QVERIFY(g->endFill(true));
        g->setFill(0u);
        QVERIFY(!g->endFill(true));
        QCOMPARE(g->fillColor(), 0u);
        g->undoFill();
        QCOMPARE(g->fillColor(), 0xFF00FF00u);
        g->redoFill(0xFF0000FFu);
        QCOMPARE(g->fillColor(), 0xFF0000FFu);
        g->undoFill();
        QCOMPARE(g->fillColor(), 0xFF00FF00u);
    }

    void circleNeverTurns()
    {
        auto g = drawn(9, {{0, 0}, {50, 50}});
        const RectangleSnapshot before(*g);
        g->rotate(45);
        QVERIFY(!g->endRotate(true));
        g->redoRotate(45);
        QCOMPARE(g->rotation(), 0.0);
        QVERIFY(RectangleSnapshot(*g) == before);
    }

    void penKeepsErasedParts()
    {
        auto g = drawn(6, {{0, 0}, {100, 100}}, 4);
        sweep(*g, QLineF(50, -10, 50, 110), 10);
        QVERIFY(!g->contains(QPointF(50, 1)));
        const RectangleSnapshot before(*g);
        g->setPen(12, 0xFFFF0000u);
        QVERIFY(!g->endPen(true));
        QVERIFY(!g->contains(QPointF(50, 8)));
        QVERIFY(g->contains(QPointF(20, 8)));
        g->undoPen();
        QVERIFY(RectangleSnapshot(*g) == before);
        QCOMPARE(g->color(), 0xFF000000u);
        g->redoPen(12, 0xFFFF0000u);
        QVERIFY(!g->contains(QPointF(50, 8)));
        QCOMPARE(g->width(), 12);
    }

    void resize_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QRectF>("requested");
        QTest::addColumn<QRectF>("rect");
        // Drawn at (100, 100, 40, 40).
        QTest::newRow("rectangle takes the rect") << 6 << QRectF(100, 100, 80, 20) << QRectF(100, 100, 80, 20);
        QTest::newRow("square, right edge dragged: top-left stays")
            << 7 << QRectF(100, 100, 80, 40) << QRectF(100, 100, 40, 40);
        QTest::newRow("square, left and bottom moved: top-right stays")
            << 7 << QRectF(60, 100, 80, 60) << QRectF(80, 100, 60, 60);
        QTest::newRow("square, top-left dragged: bottom-right stays")
            << 7 << QRectF(80, 70, 60, 70) << QRectF(80, 80, 60, 60);
        QTest::newRow("square, top-right dragged: bottom-left stays")
            << 7 << QRectF(100, 50, 70, 90) << QRectF(100, 70, 70, 70);
        QTest::newRow("circle, everything moved: top-left") << 9 << QRectF(0, 0, 20, 30) << QRectF(0, 0, 20, 20);
    }
    void resize()
    {
        QFETCH(int, type);
        QFETCH(QRectF, requested);
        QFETCH(QRectF, rect);
        auto g = drawn(type, {{100, 100}, {140, 140}});
        const RectangleSnapshot before(*g);
        g->resize(requested);
        g->endResize();
        QCOMPARE(g->rect(), rect);
        QCOMPARE(g->bounds(), rect);
        const RectangleSnapshot after(*g);
        g->undoResize();
        QVERIFY(RectangleSnapshot(*g) == before);
        g->redoResize(requested);
        QVERIFY(RectangleSnapshot(*g) == after);
    }

    void resizeStretchesTheGap()
    {
        auto g = drawn(6, {{0, 0}, {100, 50}}, 4);
        sweep(*g, QLineF(50, -10, 50, 60), 10);
        g->resize(QRectF(0, 0, 200, 50));
        g->endResize();
        QVERIFY(!g->contains(QPointF(100, 1)));
        QVERIFY(g->contains(QPointF(50, 1)));
        QVERIFY(g->contains(QPointF(150, 1)));

        // A turned square keeps its turn and its centre follows the turned corners.
        auto s = drawn(7, {{0, 0}, {40, 40}});
        s->rotate(90);
        s->endRotate(false);
        s->resize(QRectF(0, 0, 60, 60));
        s->endResize();
        QCOMPARE(s->rect().size(), QSizeF(60, 60));
        QCOMPARE(s->rotation(), 90.0);
        QVERIFY(near(s->rect().center(), QPointF(30, 30)));
    }

    void eraseThenMoveKeepsTheGap()
    {
        auto g = drawn(8, {{0, 0}, {100, 60}}, 6);
        sweep(*g, QLineF(50, -10, 50, 70), 10);
        QVERIFY(!g->contains(QPointF(50, 2)));
        const RectangleSnapshot erased(*g);
        g->moveBy(100, 100, true);
        g->moveBy(10, 0, true);
        g->endMove();
        QVERIFY(!g->contains(QPointF(160, 102)));
        QVERIFY(!g->contains(QPointF(160, 130)));
        QVERIFY(g->contains(QPointF(130, 130)));
        QCOMPARE(g->bounds().topLeft(), QPointF(110, 100));
        g->undoMove();
        QVERIFY(RectangleSnapshot(*g) == erased);
        g->undoErase();
        QVERIFY(g->contains(QPointF(50, 2)));
        QVERIFY(g->eraseSegments().isEmpty());
        g->redoErase(10, {QLineF(50, -10, 50, 70)});
        QVERIFY(RectangleSnapshot(*g) == erased);
    }

    void turnNinety()
    {
        auto g = drawn(6, {{100, 100}, {200, 140}});
        g->rotate(30);
        g->endRotate(false);
        g->moveBy(10, 0, true);
        g->endMove();
        const RectangleSnapshot before(*g);
        g->turnNinety(1, 600, 800);
        QCOMPARE(g->rect(), QRectF(460, 110, 40, 100));
        QCOMPARE(g->anchor(), QPointF(500, 100));
        QCOMPARE(g->rotation(), 30.0);
        const RectangleSnapshot turned(*g);
        // The kept rect and rotation describe the turned outline: rebuilding gives its corners.
        g->setPen(g->width(), g->color());
        for (const QPointF &p : g->outline()) {
            QVERIFY(std::any_of(turned.outline.begin(), turned.outline.end(),
                                [&p](const QPointF &q) { return near(p, q); }));
        }
        QVERIFY(g->endPen(true));
        // Undo after the turn brings the shape where the turned canvas had it before the move
        // and the rotation; redo goes forth again.
        g->undoMove();
        g->undoRotate();
        QCOMPARE(g->rotation(), 0.0);
        QCOMPARE(g->bounds(), QRectF(460, 100, 40, 100));
        g->redoRotate(30);
        g->redoMove(turned.bounds.x(), turned.bounds.y());
        QVERIFY(RectangleSnapshot(*g) == turned);
        g->turnNinety(-1, 800, 600);
        QVERIFY(near(g->bounds().topLeft(), before.bounds.topLeft()));
        QVERIFY(near(g->rect().topLeft(), before.rect.topLeft()));
    }

    void cloneKeepsShapeNotHistory()
    {
        auto g = drawn(7, {{0, 0}, {40, 40}});
        g->rotate(45);
        g->endRotate(false);
        std::unique_ptr<GraphicBasic> c(g->clone());
        auto *copy = static_cast<GraphicCommonRectangle *>(c.get());
        QCOMPARE(copy->graphicType, GraphicTypeSquare);
        QVERIFY(RectangleSnapshot(*copy) == RectangleSnapshot(*g));
        QCOMPARE(copy->fillColor(), 0xFF00FF00u);
        copy->undoRotate();
        QCOMPARE(copy->rotation(), 45.0);
    }
};

QTEST_GUILESS_MAIN(tst_GraphicRectangle)
#include "tst_GraphicRectangle.moc"
