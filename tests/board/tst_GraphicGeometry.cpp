#include "board/graphics/GraphicBasic.h"
#include "board/graphics/GraphicGeometry.h"
#include "board/graphics/GraphicStroke.h"
#include "board/graphics/InkColor.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <functional>

namespace {

QImage filled(const QPainterPath &path)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, Qt::black);
    return image;
}

bool samePoints(const QPolygonF &a, const QPolygonF &b, double tolerance = 1e-9)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].x() - b[i].x()) > tolerance || std::abs(a[i].y() - b[i].y()) > tolerance)
            return false;
    }
    return true;
}

} // namespace

// Colours, the capsule brush, a stroke's outline, the line and arrow outlines and the quarter
// turns shared by every graphic.
class tst_GraphicGeometry : public QObject
{
    Q_OBJECT

private slots:
    void colorFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("with mark") << "#ed1c24" << 0xFFED1C24u;
        QTest::newRow("without mark") << "ed1c24" << 0xFFED1C24u;
        QTest::newRow("upper case") << "#3ABCF7" << 0xFF3ABCF7u;
        QTest::newRow("empty is no colour") << "" << 0u;
        QTest::newRow("black") << "#000000" << 0xFF000000u;
        QTest::newRow("not hexadecimal reads 0") << "#zzzzzz" << 0xFF000000u;
        QTest::newRow("eight digits beyond int read 0") << "#ff123456" << 0xFF000000u;
        QTest::newRow("eight digits within int keep alpha forced") << "#7f123456" << 0xFF123456u;
        QTest::newRow("only one mark removed") << "##123456" << 0xFF000000u;
    }
    void colorFromText()
    {
        QFETCH(QString, text);
        QFETCH(quint32, colour);
        QCOMPARE(::colorFromText(text), colour);
    }

    void colorTextAndQColor_data()
    {
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("qcolor");
        QTest::newRow("no colour") << 0u << "" << QColor(Qt::transparent);
        QTest::newRow("opaque") << 0xFF3ABCF7u << "#3abcf7" << QColor(0x3a, 0xbc, 0xf7, 0xff);
        QTest::newRow("alpha 0 with rgb is no colour") << 0x00FFFFFFu << "" << QColor(Qt::transparent);
        QTest::newRow("half alpha keeps its alpha") << 0x80102030u << "#102030" << QColor(0x10, 0x20, 0x30, 0x80);
    }
    void colorTextAndQColor()
    {
        QFETCH(quint32, colour);
        QFETCH(QString, text);
        QFETCH(QColor, qcolor);
        QCOMPARE(colorText(colour), text);
        QCOMPARE(toColor(colour).rgba(), qcolor.rgba());
    }

    void outlines_data()
    {
        QTest::addColumn<bool>("arrow");
        QTest::addColumn<QLineF>("given");
        QTest::addColumn<int>("width");
        QTest::addColumn<QLineF>("line");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QPolygonF>("polygon");

        QTest::newRow("zero-length line gets 1 unit, then the width")
            << false << QLineF(10, 10, 10, 10) << 6 << QLineF(5, 10, 11, 10) << QRectF(10, 10, 1, 0)
            << QPolygonF({{5, 7}, {11, 7}, {11, 13}, {5, 13}});
        QTest::newRow("2-unit line lengthened backwards to the width")
            << false << QLineF(0, 0, 2, 0) << 6 << QLineF(-4, 0, 2, 0) << QRectF(0, 0, 2, 0)
            << QPolygonF({{-4, -3}, {2, -3}, {2, 3}, {-4, 3}});
        QTest::newRow("long line keeps its ends") << false << QLineF(0, 0, 0, 100) << 4 << QLineF(0, 0, 0, 100)
                                                  << QRectF(0, 0, 0, 100)
                                                  << QPolygonF({{2, 0}, {2, 100}, {-2, 100}, {-2, 0}});
        QTest::newRow("arrow outline points")
            << true << QLineF(0, 0, 100, 0) << 4 << QLineF(0, 0, 100, 0) << QRectF(0, 0, 100, 0)
            << QPolygonF({{0, -2}, {88, -2}, {84, -8}, {100, 0}, {84, 8}, {88, 2}, {0, 2}});
        QTest::newRow("short arrow made 3 widths long")
            << true << QLineF(0, 0, 5, 0) << 4 << QLineF(-7, 0, 5, 0) << QRectF(0, 0, 5, 0)
            << QPolygonF({{-7, -2}, {-7, -2}, {-11, -8}, {5, 0}, {-11, 8}, {-7, 2}, {-7, 2}});
    }
    void outlines()
    {
        QFETCH(bool, arrow);
        QFETCH(QLineF, given);
        QFETCH(int, width);
        QFETCH(QLineF, line);
        QFETCH(QRectF, rect);
        QFETCH(QPolygonF, polygon);

        const LineOutline o = arrow ? arrowOutline(given.x1(), given.y1(), given.x2(), given.y2(), width)
                                    : lineOutline(given.x1(), given.y1(), given.x2(), given.y2(), width);
        QVERIFY2(samePoints(QVector<QPointF> {o.line.p1(), o.line.p2()}, QVector<QPointF> {line.p1(), line.p2()}),
                 qPrintable(QStringLiteral("line %1,%2 %3,%4").arg(o.line.x1()).arg(o.line.y1()).arg(o.line.x2()).arg(o.line.y2())));
        QCOMPARE(o.rect, rect);
        QVERIFY(samePoints(o.polygon, polygon));
        if (arrow) {
            const QPointF n(0, -1);
            const QPolygonF band({line.p1() + n * 2 * width, line.p2() + n * 2 * width, line.p2() - n * 2 * width,
                                  line.p1() - n * 2 * width});
            QVERIFY(samePoints(o.band, band));
        } else {
            QVERIFY(o.band.isEmpty());
        }
    }

    void capsule()
    {
        // A horizontal brush from (0, 0) to (100, 0), 30 wide: two half circles and two sides.
        const QPainterPath path = capsulePath(QLineF(0, 0, 100, 0), 30, 30);
        const QRectF r = path.boundingRect();
        QVERIFY(std::abs(r.left() + 15) < 1e-6 && std::abs(r.right() - 115) < 1e-6);
        QVERIFY(std::abs(r.top() + 15) < 1e-6 && std::abs(r.bottom() - 15) < 1e-6);
        QVERIFY(path.contains(QPointF(50, 14)));
        QVERIFY(path.contains(QPointF(-14, 0)));
        QVERIFY(!path.contains(QPointF(-14, 13)));     // outside the round cap
        // Widths differ per end; a slanted brush keeps the same shape turned.
        const QPolygonF tapered = capsulePolygon(QLineF(0, 0, 0, 100), 2, 20);
        QVERIFY(tapered.boundingRect().width() > 19 && tapered.boundingRect().top() > -1.01);
        QVERIFY(capsulePolygon(QLineF(5, 5, 5, 5), 8).boundingRect().contains(QRectF(1.5, 1.5, 7, 7)));
    }

    // A stroke's outline, filled with the winding rule, shows what the capsules of its segments
    // show together (their union, as the general path code finds it); where it cannot be built
    // plainly it gives nothing, and the stroke takes the union instead.
    void strokeOutline_data()
    {
        QTest::addColumn<QPolygonF>("points");
        QTest::addColumn<QList<double>>("widths");
        QTest::addColumn<bool>("built");
        auto row = [](const char *name, const QPolygonF &points, const std::function<double(int)> &width, bool built) {
            QList<double> widths;
            for (int i = 0; i < points.size(); ++i)
                widths << width(i);
            QTest::newRow(name) << points << widths << built;
        };
        QPolygonF straight, curve, zigzag, loop, wave;
        for (int i = 0; i < 19; ++i) {
            straight << QPointF(10 + 10 * i, 50);
            zigzag << QPointF(20 + 8 * i, 50 + (i % 2) * 8);
            wave << QPointF(15 + 9 * i, 100 + 20 * std::sin(i / 3.0));
        }
        for (int i = 0; i <= 20; ++i) {
            const double a = (200 + 7 * i) * M_PI / 180;
            curve << QPointF(100 + 70 * std::cos(a), 120 + 70 * std::sin(a));
        }
        // A loop that crosses its own start, as a written "e" or "l" does.
        for (int i = 0; i <= 20; ++i) {
            const double a = i * 0.36;
            loop << QPointF(80 + 40 * std::cos(a) + 3 * i, 100 + 30 * std::sin(a));
        }
        row("straight, one width", straight, [](int) { return 10.0; }, true);
        row("gentle curve", curve, [](int) { return 6.0; }, true);
        row("zigzag at right angles", zigzag, [](int) { return 6.0; }, true);
        row("loop crossing itself", loop, [](int) { return 8.0; }, true);
        row("pressure swelling and thinning", wave, [](int i) { return 4 + 12 * std::sin(i * M_PI / 18); }, true);
        row("hairpin between close points", QPolygonF({{20, 50}, {80, 50}, {82, 52}, {20, 56}}),
            [](int) { return 10.0; }, false);
        row("straight back over itself", QPolygonF({{20, 50}, {80, 50}, {40, 50}}), [](int) { return 8.0; }, false);
        row("width changing faster than the points move", QPolygonF({{50, 50}, {52, 50}, {54, 50}}),
            [](int i) { return i == 1 ? 12.0 : 2.0; }, false);
    }
    void strokeOutline()
    {
        QFETCH(QPolygonF, points);
        QFETCH(QList<double>, widths);
        QFETCH(bool, built);

        const QList<QPointF> list(points.begin(), points.end());
        const QPolygonF outline = ::strokeOutline(list, widths, 0, points.size());
        QCOMPARE(!outline.isEmpty(), built);
        if (!built)
            return;
        QPainterPath capsules;
        capsules.setFillRule(Qt::WindingFill);
        for (int i = 0; i + 1 < points.size(); ++i)
            capsules.addPolygon(capsulePolygon(QLineF(points[i], points[i + 1]), widths[i], widths[i + 1]));
        const QImage expected = filled(capsules.simplified());
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addPolygon(outline);
        const QImage shown = filled(path);
        // Edge pixels may differ a little (the outline's points on a circle start elsewhere,
        // within the same tolerance); a piece missing or added differs by far more.
        int worst = 0;
        int off = 0;
        int ink = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const int d = std::abs(qRed(expected.pixel(x, y)) - qRed(shown.pixel(x, y)));
                worst = std::max(worst, d);
                off += d > 8;
                ink += qRed(expected.pixel(x, y)) < 128;
            }
        }
        QVERIFY2(worst <= 48 && off * 200 <= ink, qPrintable(QStringLiteral("worst %1, %2 of %3 ink pixels off")
                                                                   .arg(worst).arg(off).arg(ink)));
        QVERIFY(ink > 100);
    }

    // Near a rectangle a polygon keeps its edges that reach it and, for every point of it, its
    // winding number; what keeps away shrinks to a way round just outside.
    void polygonNear_data()
    {
        QTest::addColumn<QPolygonF>("polygon");
        QTest::addColumn<int>("most");
        // The rectangle is (40, 40) to (60, 60).
        QTest::newRow("square around it") << QPolygonF({{0, 0}, {100, 0}, {100, 100}, {0, 100}}) << 4;
        QTest::newRow("around it the other way") << QPolygonF({{0, 0}, {0, 100}, {100, 100}, {100, 0}}) << 4;
        QTest::newRow("twice around it")
            << QPolygonF({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {5, 5}, {95, 5}, {95, 95}, {5, 95}}) << 8;
        QTest::newRow("far away") << QPolygonF({{150, 150}, {190, 150}, {170, 190}}) << 0;
        QTest::newRow("a band through it, bent far outside")
            << QPolygonF({{0, 45}, {150, 45}, {180, 0}, {190, 120}, {150, 55}, {0, 55}, {-40, 90}, {-30, -20}}) << 16;
        QTest::newRow("a zigzag crossing it and itself")
            << QPolygonF({{10, 30}, {90, 70}, {20, 80}, {70, 10}, {95, 95}, {0, 90}, {50, 50.5}, {-20, 10}}) << 24;
        QTest::newRow("a corner inside, spiralling away")
            << QPolygonF({{50, 50}, {120, 40}, {130, 130}, {-30, 120}, {-20, -40}, {150, -30}, {160, 170}, {45, 70}})
            << 24;
    }
    void polygonNear()
    {
        QFETCH(QPolygonF, polygon);
        QFETCH(int, most);
        const QRectF rect(40, 40, 20, 20);
        const QPolygonF near = ::polygonNear(polygon, rect, 2);
        QVERIFY2(near.size() <= most, qPrintable(QString::number(near.size())));
        // The winding number about every point of a grid over the rectangle, edges included.
        auto winding = [](const QPolygonF &p, const QPointF &at) {
            double turned = 0;
            for (int i = 0; i < p.size(); ++i) {
                const QPointF a = p[i] - at;
                const QPointF b = p[(i + 1) % p.size()] - at;
                turned += std::atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y());
            }
            return int(std::lround(turned / (2 * M_PI)));
        };
        for (double y = 40.25; y < 60; y += 1.5) {
            for (double x = 40.25; x < 60; x += 1.5)
                QCOMPARE(winding(near, QPointF(x, y)), winding(polygon, QPointF(x, y)));
        }
        // Every edge that reaches the rectangle is still there, point for point.
        for (int i = 0; i < polygon.size(); ++i) {
            const QPointF a = polygon[i];
            const QPointF b = polygon[(i + 1) % polygon.size()];
            bool reaches = false;
            for (int t = 0; t <= 200 && !reaches; ++t)
                reaches = rect.contains(a + (b - a) * (t / 200.0));
            if (!reaches)
                continue;
            bool found = false;
            for (int k = 0; k < near.size() && !found; ++k)
                found = near[k] == a && near[(k + 1) % near.size()] == b;
            QVERIFY2(found, qPrintable(QStringLiteral("edge %1 lost").arg(i)));
        }
    }

    void rotatePoint_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QPointF>("turned");
        QTest::newRow("quarter turn clockwise on screen") << QPointF(10, 0) << 90.0 << QPointF(0, 10);
        QTest::newRow("half turn") << QPointF(3, 4) << 180.0 << QPointF(-3, -4);
        QTest::newRow("back a quarter") << QPointF(0, 10) << -90.0 << QPointF(10, 0);
    }
    void rotatePoint()
    {
        QFETCH(QPointF, point);
        QFETCH(double, degrees);
        QFETCH(QPointF, turned);
        const QPointF p = ::rotatePoint(point.x(), point.y(), degrees);
        QVERIFY(std::abs(p.x() - turned.x()) < 1e-9 && std::abs(p.y() - turned.y()) < 1e-9);
    }

    void quarterTurn_data()
    {
        QTest::addColumn<int>("multi");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("turned");
        // Canvas 800 by 600 after the turn.
        QTest::newRow("2: half turn") << 2 << QPointF(100, 50) << QPointF(700, 550);
        QTest::newRow("-2: half turn") << -2 << QPointF(100, 50) << QPointF(700, 550);
        QTest::newRow("1: clockwise") << 1 << QPointF(100, 50) << QPointF(750, 100);
        QTest::newRow("-3: clockwise") << -3 << QPointF(100, 50) << QPointF(750, 100);
        QTest::newRow("-1: counter-clockwise") << -1 << QPointF(100, 50) << QPointF(50, 500);
        QTest::newRow("3: counter-clockwise") << 3 << QPointF(100, 50) << QPointF(50, 500);
        QTest::newRow("0: unchanged") << 0 << QPointF(100, 50) << QPointF(100, 50);
        QTest::newRow("5: a quarter turn without shift") << 5 << QPointF(100, 50) << QPointF(-50, 100);
    }
    void quarterTurn()
    {
        QFETCH(int, multi);
        QFETCH(QPointF, point);
        QFETCH(QPointF, turned);
        QCOMPARE(::quarterTurn(multi, 800, 600).map(point), turned);
    }

    void noEraseRecord()
    {
        GraphicStroke g;
        QVERIFY(g.lastEraseSegments().isEmpty());
        QCOMPARE(g.lastEraseCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_GraphicGeometry)
#include "tst_GraphicGeometry.moc"
