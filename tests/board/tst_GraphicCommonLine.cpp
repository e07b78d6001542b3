#include "EraserSweep.h"
#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicGeometry.h"

#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<GraphicCommonLine> drawn(GraphicTypes type, const QList<QPointF> &points, int width = 6)
{
    auto g = std::make_unique<GraphicCommonLine>(type);
    g->setWidth(width);
    g->setColor(0xFF000000u);
    for (const QPointF &p : points)
        g->addPoint(p, 1.0);
    g->finish();
    return g;
}

// Everything a line shows, to compare before and after an edit and its undo.
struct Snapshot
{
    QLineF line;
    QRectF rect;
    QPolygonF outline;
    QPainterPath path;
    QPainterPath cut;
    QRectF bounds;
    int width;

    explicit Snapshot(const GraphicCommonLine &g)
        : line(g.line()), rect(g.rect()), outline(g.outline()), path(g.outlinePath()), cut(g.cutRegion()),
          bounds(g.bounds()), width(g.width())
    {
    }
    bool operator==(const Snapshot &o) const
    {
        return line == o.line && rect == o.rect && outline == o.outline && path == o.path && cut == o.cut
            && bounds == o.bounds && width == o.width;
    }
};

} // namespace

// Lines and arrows: drawing, the angle, moving an end, turning about the middle, pen edits,
// erasing and how the erased gap follows every edit.
class tst_GraphicCommonLine : public QObject
{
    Q_OBJECT

private slots:
    void drawing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QLineF>("line");
        QTest::addColumn<QRectF>("bounds");

        QTest::newRow("tap: zero-length line") << int(GraphicTypeLine) << QList<QPointF> {{10, 10}}
                                              << QLineF(5, 10, 11, 10) << QRectF(5, 7, 6, 6);
        QTest::newRow("line keeps the press point") << int(GraphicTypeLine)
                                                    << QList<QPointF> {{10, 10}, {12, 10}, {100, 10}}
                                                    << QLineF(10, 10, 100, 10) << QRectF(10, 7, 90, 6);
        QTest::newRow("short drag lengthened backwards") << int(GraphicTypeLine) << QList<QPointF> {{10, 10}, {12, 10}}
                                                         << QLineF(6, 10, 12, 10) << QRectF(6, 7, 6, 6);
        QTest::newRow("arrow") << int(GraphicTypeArrow) << QList<QPointF> {{0, 0}, {100, 0}} << QLineF(0, 0, 100, 0)
                               << QRectF(0, -12, 100, 24);
    }
    void drawing()
    {
        QFETCH(int, type);
        QFETCH(QList<QPointF>, points);
        QFETCH(QLineF, line);
        QFETCH(QRectF, bounds);
        const auto g = drawn(GraphicTypes(type), points);
        QCOMPARE(g->graphicType, GraphicTypes(type));
        QCOMPARE(g->kind(), 2);
        QVERIFY(near(g->line().p1(), line.p1()) && near(g->line().p2(), line.p2()));
        QCOMPARE(g->bounds(), bounds);

        // The stored ends draw the same line again.
        const auto again = drawn(GraphicTypes(type), {g->line().p1(), g->line().p2()});
        QVERIFY(near(again->line().p1(), g->line().p1()) && near(again->line().p2(), g->line().p2()));
        QCOMPARE(again->outline().size(), type == GraphicTypeArrow ? 7 : 4);
    }

    void angle_data()
    {
        QTest::addColumn<QLineF>("line");
        QTest::addColumn<double>("angle");
        QTest::newRow("right") << QLineF(0, 0, 10, 0) << 0.0;
        QTest::newRow("down-right") << QLineF(0, 0, 10, 10) << 45.0;
        QTest::newRow("down") << QLineF(0, 0, 0, 10) << 90.0;
        QTest::newRow("up") << QLineF(0, 10, 0, 0) << 270.0;
    }
    void angle()
    {
        QFETCH(QLineF, line);
        QFETCH(double, angle);
        const auto g = drawn(GraphicTypeLine, {line.p1(), line.p2()}, 2);
        QVERIFY(std::abs(g->angle() - angle) < 1e-9);
    }

    // The gap that the eraser cut stays on the line through every edit, and undo of each edit
    // gives back exactly what was shown before it.
    void gapFollowsEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QPointF>("gap");     // a point of the gap after the edit
        QTest::addColumn<QPointF>("kept");    // a point of the line after the edit
        QTest::newRow("end moved: gap stretched") << "end" << QPointF(100, 10) << QPointF(180, 10);
        QTest::newRow("start moved: gap stretched") << "start" << QPointF(0, 10) << QPointF(-80, 10);
        QTest::newRow("turned 90 about the middle") << "rotate" << QPointF(50, 10) << QPointF(50, -20);
        QTest::newRow("wider pen") << "pen" << QPointF(50, 14) << QPointF(20, 14);
        QTest::newRow("moved") << "move" << QPointF(50, 110) << QPointF(20, 110);
        QTest::newRow("turned with the canvas") << "turn" << QPointF(790, 50) << QPointF(790, 20);
    }
    void gapFollowsEdits()
    {
        QFETCH(QString, edit);
        QFETCH(QPointF, gap);
        QFETCH(QPointF, kept);

        auto g = drawn(GraphicTypeLine, {{0, 10}, {100, 10}}, 6);
        sweep(*g, QLineF(50, -50, 50, 50), 10);
        QVERIFY(!g->contains(QPointF(50, 10)));
        QVERIFY(g->contains(QPointF(20, 10)));
        const Snapshot before(*g);

        if (edit == "end") {
            g->moveDot(50, 0, GraphicCommonLine::EndDot);
            g->moveDot(50, 0, GraphicCommonLine::EndDot);
            g->endDot();
        } else if (edit == "start") {
            g->moveDot(-100, 0, GraphicCommonLine::StartDot);
            g->endDot();
        } else if (edit == "rotate") {
            g->rotate(45);
            g->rotate(90);
            QVERIFY(!g->endRotate(true));
        } else if (edit == "pen") {
            g->setPen(10, 0xFFFF0000u);
            QVERIFY(!g->endPen(true));
        } else if (edit == "move") {
            g->moveBy(0, 100, true);
            g->endMove();
        } else {
            g->turnNinety(1, 800, 100);
        }
        QVERIFY2(!g->contains(gap), "the gap is gone");
        QVERIFY2(g->contains(kept), "the line is gone");

        if (edit == "end" || edit == "start")
            g->undoDot();
        else if (edit == "rotate")
            g->undoRotate();
        else if (edit == "pen")
            g->undoPen();
        else if (edit == "move")
            g->undoMove();
        else
            g->turnNinety(-1, 100, 800);
        QVERIFY(Snapshot(*g) == before);
        QCOMPARE(g->color(), 0xFF000000u);
    }

    void rotateUndoRedoExact()
    {
        auto g = drawn(GraphicTypeArrow, {{10, 10}, {110, 60}}, 4);
        sweep(*g, QLineF(60, 0, 60, 100), 6);
        const Snapshot drawnState(*g);
        g->rotate(30);
        g->rotate(135);
        g->endRotate(false);
        const Snapshot turned(*g);
        QVERIFY(std::abs(g->angle() - 135) < 1e-9);
        QVERIFY(near(g->line().center(), drawnState.line.center()));

        g->undoRotate();
        QVERIFY(Snapshot(*g) == drawnState);
        g->redoRotate(135);
        QVERIFY(Snapshot(*g) == turned);
        g->undoRotate();
        g->dropEraseRedo();
        // Without a kept state, redo turns the line again to the recorded angle.
        g->redoRotate(135);
        QVERIFY(near(g->line().p1(), turned.line.p1(), 1e-6) && near(g->line().p2(), turned.line.p2(), 1e-6));
    }

    void unchangedGesturesLeaveNothing()
    {
        auto g = drawn(GraphicTypeLine, {{0, 0}, {8, 0}}, 6);
        const Snapshot drawnState(*g);
        g->rotate(40);
        g->rotate(0);
        QVERIFY(g->endRotate(true));
        QVERIFY(Snapshot(*g) == drawnState);
        g->undoRotate(); // nothing saved: nothing happens
        QVERIFY(Snapshot(*g) == drawnState);

        // A wide pen on the way lengthens the short line; ending where it began restores it.
        g->setPen(20, 0xFF000000u);
        QVERIFY(g->line().length() > 19);
        g->setPen(6, 0xFF000000u);
        QVERIFY(g->endPen(true));
        QVERIFY(Snapshot(*g) == drawnState);
    }

    void penUndoRedo()
    {
        auto g = drawn(GraphicTypeLine, {{0, 0}, {100, 0}}, 4);
        g->setPen(12, 0xFF00FF00u);
        g->endPen(true);
        const Snapshot wide(*g);
        QCOMPARE(g->bounds().height(), 12.0);
        g->undoPen();
        QCOMPARE(g->width(), 4);
        QCOMPARE(g->bounds().height(), 4.0);
        g->redoPen(12, 0xFF00FF00u);
        QVERIFY(Snapshot(*g) == wide);
        QCOMPARE(g->color(), 0xFF00FF00u);
    }

    void eraseUndoRedo()
    {
        auto g = drawn(GraphicTypeLine, {{0, 10}, {100, 10}}, 6);
        const Snapshot clean(*g);
        sweep(*g, QLineF(30, 0, 30, 20), 8);
        const Snapshot cut(*g);
        QCOMPARE(g->lastEraseSegments(), QList<QLineF> {QLineF(30, 0, 30, 20)});
        g->undoErase();
        QVERIFY(Snapshot(*g) == clean);
        QVERIFY(g->eraseSegments().isEmpty());
        g->redoErase(8, {QLineF(30, 0, 30, 20)});
        QVERIFY(Snapshot(*g) == cut);
        QCOMPARE(g->eraseWidths(), QList<int> {8});
    }

    void cloneKeepsGeometryNotHistory()
    {
        auto g = drawn(GraphicTypeArrow, {{0, 0}, {100, 0}}, 4);
        sweep(*g, QLineF(50, -10, 50, 10), 4);
        g->moveBy(10, 10, true);
        g->endMove();
        std::unique_ptr<GraphicBasic> c(g->clone());
        auto *copy = static_cast<GraphicCommonLine *>(c.get());
        QCOMPARE(copy->graphicType, GraphicTypeArrow);
        QVERIFY(Snapshot(*copy) == Snapshot(*g));
        QVERIFY(copy->eraseSegments().isEmpty());
        copy->undoMove();
        QCOMPARE(copy->bounds(), g->bounds());
    }
};

QTEST_GUILESS_MAIN(tst_GraphicCommonLine)
#include "tst_GraphicCommonLine.moc"
