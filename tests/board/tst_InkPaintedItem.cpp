#include "SurfaceRepaints.h"
#include "board/graphics/GraphicStroke.h"
#include "board/ink/InkItem.h"
#include "board/ink/InkManager.h"
#include "board/ink/InkPaintedItem.h"
#include "board/ink/InkRender.h"
#include "board/ink/OperationStore.h"
#include "core/AppSettings.h"

#include <QtTest>

#include <cstring>
#include <functional>

namespace {

constexpr int kShapeRow = 6;

// A page of two layers as a user draws it: strokes that cross each other below and above a
// filled rectangle, a line and an ellipse; an upper layer at half opacity with a stroke and a
// shape over the others. A surface shows it, repainting only the areas the ink asks for.
struct Page
{
    explicit Page(double scale)
        : repaints(&surface)
    {
        ink.inkTestAdd();
        ink.inkTestAdd();
        ink.menuPen()->setPenSize(8);
        ink.menuShape()->setFillColor(QStringLiteral("#22b14c"));
        ink.menuShape()->setBorderWidth(6);
        ink.inkItemSelect(0);
        for (int i = 0; i < 6; ++i)
            draw(1, {{20.0 + i * 25, 20}, {60.0 + i * 20, 120}, {30.0 + i * 30, 220}, {200.0 + i * 10, 260}});
        draw(6, {{90, 70}, {230, 170}});  // the rectangle, row kShapeRow
        draw(2, {{40, 240}, {300, 40}});
        draw(8, {{180, 150}, {330, 250}});
        for (int i = 0; i < 4; ++i)
            draw(1, {{250.0 - i * 30, 30}, {120, 140.0 + i * 10}, {320, 230}});
        ink.inkItemSelect(1);
        draw(1, {{60, 160}, {200, 100}, {340, 190}});
        draw(7, {{150, 60}, {210, 120}});
        ink.updateOpacityHalf(1, true);
        ink.inkItemSelect(0);
        ink.setGraphicType(0);
        ink.cancelSelect();

        surface.setSize(QSizeF(400 * scale, 300 * scale));
        surface.setInkScale(scale);
        surface.init(&ink);
        ink.setPainter(&repaints);
        shown = QImage(surface.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        // The first frame shows the whole page.
        repaints.update();
        repaints.repaint(shown);
    }

    void draw(int tool, const QList<QPointF> &points)
    {
        ink.setGraphicType(tool);
        ink.pointerPress(points.first(), 1.0);
        for (int i = 1; i < points.size(); ++i)
            ink.pointerMove(QLineF(points.at(i - 1), points.at(i)), 1.0);
        ink.pointerRelease();
    }

    // A full render of the page: by a surface that paints it whole for the first time, or by
    // the render function the screen tools use.
    // (Painted into one picture kept for the page: every step of a gesture makes two.)
    const QImage &fullRender(bool bySurface)
    {
        if (rendered.size() != shown.size())
            rendered = QImage(shown.size(), QImage::Format_ARGB32_Premultiplied);
        rendered.fill(Qt::transparent);
        QPainter painter(&rendered);
        if (!bySurface) {
            render(&painter, ink.currentItemIndex(), ink.layers(), surface.inkScale());
            return rendered;
        }
        {
            InkPaintedItem fresh;
            fresh.setSize(surface.size());
            fresh.setInkScale(surface.inkScale());
            fresh.init(&ink);
            fresh.paint(&painter);
        }
        ink.setPainter(&repaints);
        return rendered;
    }

    // A full render of the page as it loads again: every layer rebuilt from the stored form of
    // its records, as a page is read back.
    QImage reloadedRender()
    {
        std::vector<std::unique_ptr<InkItem>> owned;
        QList<InkItem *> layers;
        const QString key = AppSettings::inkKey();
        for (InkItem *layer : ink.layers()) {
            QStringList stored;
            for (const std::unique_ptr<OperationBasic> &record : layer->undoStack())
                stored << OperationStore::encode(*record, key);
            owned.push_back(std::make_unique<InkItem>());
            owned.back()->setOpacityHalf(layer->opacityHalf());
            if (OperationStore::restoreLayer(*owned.back(), stored, key) != stored.size())
                return {};
            layers << owned.back().get();
        }
        QImage full(shown.size(), QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::transparent);
        QPainter painter(&full);
        render(&painter, ink.currentItemIndex(), layers, surface.inkScale());
        return full;
    }

    // The largest difference of a colour channel between what the surface shows and another
    // picture of the page, and where it is.
    QString difference(const QImage &full, int *largest)
    {
        *largest = full.size() == shown.size() ? 0 : 255;
        if (*largest)
            return QStringLiteral("no picture of the page to compare");
        QPoint at;
        const size_t lineBytes = size_t(full.width()) * sizeof(QRgb);
        for (int y = 0; y < full.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(full.constScanLine(y));
            // Most lines are equal to the byte: nothing in them can be the largest difference.
            if (std::memcmp(a, b, lineBytes) == 0)
                continue;
            for (int x = 0; x < full.width(); ++x) {
                if (a[x] == b[x])
                    continue;
                const int d = std::max({std::abs(qAlpha(a[x]) - qAlpha(b[x])), std::abs(qRed(a[x]) - qRed(b[x])),
                                        std::abs(qGreen(a[x]) - qGreen(b[x])), std::abs(qBlue(a[x]) - qBlue(b[x]))});
                if (d > *largest) {
                    *largest = d;
                    at = QPoint(x, y);
                }
            }
        }
        return QStringLiteral("differs by %1 at %2,%3").arg(*largest).arg(at.x()).arg(at.y());
    }

    InkManager ink;
    InkPaintedItem surface;
    SurfaceRepaints repaints;
    QImage shown;
    QImage rendered; // what fullRender painted last
};

using Step = std::function<void()>;
using Gesture = std::function<void(InkManager &ink, const Step &step)>;

// Drags the selected graphic of a layer by (dx, dy) at every one of steps mouse moves, then lets
// go; step follows each move and the release.
void drag(InkManager &ink, int layer, int steps, double dx, double dy, const Step &step)
{
    ink.selectMove(layer, 0, 0, 0);
    for (int i = 1; i <= steps; ++i) {
        ink.selectMove(layer, dx, dy, i);
        step();
    }
    ink.selectMove(layer, 0, 0, 0);
    step();
}

// The same with one move, and nothing to look at in between.
void dragOnce(InkManager &ink, int layer, double dx, double dy)
{
    drag(ink, layer, 1, dx, dy, [] {});
}

} // namespace

Q_DECLARE_METATYPE(Gesture)

// The drawing surface's input rules, driven with synthetic events on an item without a window.
class tst_InkPaintedItem : public QObject
{
    Q_OBJECT

    static void send(QQuickItem &item, QEvent::Type type, const QPointF &at)
    {
        QMouseEvent event(type, at, at, at, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&item, &event);
    }

private slots:
    // After every step of an edit the surface, repainting only what the step asked for, shows
    // what a full render of the same layers shows: a surface painting the page whole for the
    // first time, and the render function; once the gesture is done, also what the page shows
    // when it is read back from its stored records. Pictures composed of layers, or of the parts
    // below and above an edited graphic, round a blended pixel a little differently.
    void editedPageMatchesFullRender_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<Gesture>("gesture");
        const QList<QPair<const char *, Gesture>> gestures {
            {"move a shape",
             [](InkManager &ink, const Step &step) {
                 ink.toSelect(0, kShapeRow);
                 drag(ink, 0, 12, 9, -1, step);
             }},
            {"move a stroke under the others",
             [](InkManager &ink, const Step &step) {
                 ink.toSelect(0, 1);
                 drag(ink, 0, 8, -6, 7, step);
             }},
            {"drag a copy",
             [](InkManager &ink, const Step &step) {
                 ink.toSelect(0, kShapeRow);
                 ink.selectCopyChanged(0);
                 drag(ink, 0, 6, 12, 10, step);
             }},
            {"turn, resize and restyle a shape",
             [](InkManager &ink, const Step &step) {
                 ink.toSelect(0, kShapeRow);
                 for (int angle = 10; angle <= 60; angle += 10) {
                     ink.selectSpin(0, angle);
                     step();
                 }
                 ink.selectSpinCompleted(0);
                 ink.selectDiagResize(0, false, 0, false, 0, 0);
                 for (int i = 1; i <= 4; ++i) {
                     ink.selectDiagResize(0, false, 8, false, 6, i);
                     step();
                 }
                 ink.selectDiagResize(0, false, 0, false, 0, 0);
                 ink.selectBorderWidth(0, 14);
                 step();
                 ink.selectBorderColor(0, QStringLiteral("#3f48cc"));
                 step();
                 ink.selectFillColor(0, QStringLiteral("#ed1c24"));
                 step();
                 ink.selectBorderCompleted(0);
                 ink.selectFillCompleted(0);
                 step();
             }},
            {"move a line end",
             [](InkManager &ink, const Step &step) {
                 ink.toSelect(0, kShapeRow + 1);
                 ink.selectPoint2(0, 0, 0, 0);
                 for (int i = 1; i <= 5; ++i) {
                     ink.selectPoint2(0, -15, 20, i);
                     step();
                 }
                 ink.selectPoint2(0, 0, 0, 0);
                 step();
             }},
            {"erase across strokes and shapes",
             [](InkManager &ink, const Step &step) {
                 ink.setGraphicType(1);
                 ink.menuEraser()->setIsEraser(true);
                 ink.menuEraser()->setEraserSize(18);
                 ink.pointerPress(QPointF(40, 150), 1.0);
                 for (int i = 0; i < 14; ++i) {
                     ink.pointerMove(QLineF(40 + i * 22, 150 + (i % 3) * 8, 62 + i * 22, 150 + ((i + 1) % 3) * 8), 1.0);
                     step();
                 }
                 ink.pointerRelease();
                 step();
                 ink.menuEraser()->setIsEraser(false);
             }},
            {"undo and redo edits",
             [](InkManager &ink, const Step &step) {
                 ink.toSelect(0, kShapeRow);
                 dragOnce(ink, 0, 40, 30);
                 ink.selectSpin(0, 30);
                 ink.selectSpinCompleted(0);
                 ink.setGraphicType(1);
                 ink.menuEraser()->setIsEraser(true);
                 ink.pointerPress(QPointF(30, 100), 1.0);
                 ink.pointerMove(QLineF(30, 100, 330, 130), 1.0);
                 ink.pointerRelease();
                 ink.menuEraser()->setIsEraser(false);
                 step();
                 for (int i = 0; i < 3; ++i) {
                     ink.undo();
                     step();
                 }
                 for (int i = 0; i < 3; ++i) {
                     ink.redo();
                     step();
                 }
                 ink.toUndo(0);
                 step();
             }},
            {"restack, align and delete",
             [](InkManager &ink, const Step &step) {
                 ink.toSelect(0, kShapeRow);
                 ink.selectLevel(0, ink.currentItem()->graphicCount() - 1);
                 step();
                 ink.selectLevel(0, 0);
                 step();
                 ink.selectLevelCompleted(0);
                 ink.toLeft(0, 0, 400, 300);
                 step();
                 ink.undo();
                 step();
                 ink.toSelect(0, 3);
                 ink.selectDelete(0);
                 step();
                 ink.undo();
                 step();
             }},
            {"edit the upper layer",
             [](InkManager &ink, const Step &step) {
                 ink.updateEditable(1, true);
                 ink.toSelect(1, 1);
                 drag(ink, 1, 5, -10, 12, step);
                 ink.undo();
                 step();
                 ink.inkItemSelect(1);
                 step();
             }},
            {"restack on the top layer, there and back",
             [](InkManager &ink, const Step &step) {
                 // The stroke goes over the ellipse, on top of the whole page, and back.
                 ink.updateEditable(1, true);
                 ink.toSelect(1, 0);
                 for (int row : {1, 0, 1}) {
                     ink.selectLevel(1, row);
                     step();
                 }
                 ink.selectLevelCompleted(1);
                 ink.toUndo(1);
                 step();
                 ink.toRedo(1);
                 step();
             }},
            {"restack one place at a time, past the strokes it covers",
             [](InkManager &ink, const Step &step) {
                 // The strokes below the shape cross it: each one it passes changes what lies
                 // below and above it there.
                 ink.toSelect(0, kShapeRow);
                 for (int row : {5, 4, 2, 0, 1, 3, kShapeRow, 8, 10, 9}) {
                     ink.selectLevel(0, row);
                     step();
                 }
                 ink.selectLevelCompleted(0);
                 ink.undo();
                 step();
                 ink.redo();
                 step();
                 dragOnce(ink, 0, 20, -10);
                 step();
             }},
            {"draw after editing",
             [](InkManager &ink, const Step &step) {
                 ink.toSelect(0, kShapeRow);
                 dragOnce(ink, 0, -30, 20);
                 step();
                 ink.setGraphicType(1);
                 ink.pointerPress(QPointF(100, 200), 1.0);
                 for (int i = 1; i <= 6; ++i) {
                     ink.pointerMove(QLineF(100 + (i - 1) * 30, 200 - (i - 1) * 12, 100 + i * 30, 200 - i * 12), 1.0);
                     step();
                 }
                 ink.pointerRelease();
                 step();
                 ink.undo();
                 step();
             }},
        };
        for (double scale : {1.0, 1.5}) {
            for (const auto &g : gestures)
                QTest::newRow(qPrintable(QStringLiteral("%1, scale %2").arg(g.first).arg(scale))) << scale << g.second;
        }
    }
    void editedPageMatchesFullRender()
    {
        QFETCH(double, scale);
        QFETCH(Gesture, gesture);
        Page page(scale);
        int steps = 0;
        // A graphic left out or painted where it no longer is differs by far more than the few
        // levels that blending rounds differently or that an erase re-cutting an edge shades.
        constexpr int kTolerance = 4;
        auto check = [&] {
            int largest = 0;
            QString where = page.difference(page.fullRender(true), &largest);
            QVERIFY2(largest <= kTolerance,
                     qPrintable(QStringLiteral("step %1, against a whole repaint: %2").arg(steps).arg(where)));
            where = page.difference(page.fullRender(false), &largest);
            QVERIFY2(largest <= kTolerance,
                     qPrintable(QStringLiteral("step %1, against render(): %2").arg(steps).arg(where)));
        };
        check();
        gesture(page.ink, [&] {
            ++steps;
            page.repaints.repaint(page.shown);
            check();
        });
        QVERIFY(steps > 0);
        // With the gesture done, its records hold the page: read back, they show what the
        // surface shows.
        int largest = 0;
        const QString where = page.difference(page.reloadedRender(), &largest);
        QVERIFY2(largest <= kTolerance, qPrintable(QStringLiteral("against the page loaded again: %1").arg(where)));
    }

    // A step repaints the area the edit touched, not the page.
    void stepsRepaintTheirArea()
    {
        Page page(1.0);
        page.ink.toSelect(0, kShapeRow);
        page.ink.selectMove(0, 0, 0, 0);
        page.ink.selectMove(0, 5, 0, 1);
        const QRect moved = page.repaints.dirty();
        QVERIFY2(moved.width() < 170 && moved.height() < 120, qPrintable(QStringLiteral("%1x%2").arg(moved.width()).arg(moved.height())));
        page.repaints.repaint(page.shown);
        page.ink.selectMove(0, 0, 0, 0);
        page.ink.setGraphicType(1);
        page.ink.menuEraser()->setIsEraser(true);
        page.ink.menuEraser()->setEraserSize(10);
        page.ink.pointerPress(QPointF(80, 60), 1.0);
        page.ink.pointerMove(QLineF(80, 60, 84, 64), 1.0);
        const QRect erased = page.repaints.dirty();
        QVERIFY2(erased.width() < 30 && erased.height() < 30, qPrintable(QStringLiteral("%1x%2").arg(erased.width()).arg(erased.height())));
    }

    // Item points are divided by scale; moves within 3 ink units of the last kept point in both
    // directions are dropped.
    void mouseToInk_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("move");
        QTest::addColumn<int>("points");
        QTest::newRow("scale 2, far move") << 2.0 << QPointF(220, 100) << 2;
        QTest::newRow("scale 1, 3 in both") << 1.0 << QPointF(203, 103) << 1;
        QTest::newRow("scale 1, 3.5 in x") << 1.0 << QPointF(203.5, 100) << 2;
    }
    void mouseToInk()
    {
        QFETCH(double, scale);
        QFETCH(QPointF, move);
        QFETCH(int, points);
        InkManager ink;
        ink.inkTestAdd();
        InkPaintedItem surface;
        surface.setSize(QSizeF(400, 300));
        surface.setInkScale(scale);
        surface.init(&ink);
        send(surface, QEvent::MouseButtonPress, QPointF(200, 100));
        QVERIFY(surface.isPressed());
        send(surface, QEvent::MouseMove, move);
        auto *live = static_cast<GraphicStroke *>(ink.liveGraphic());
        QVERIFY(live);
        QCOMPARE(live->pointCount(), points);
        QCOMPARE(live->points().first(), QPointF(200, 100) / scale);
        if (points == 2)
            QCOMPARE(live->points().last(), move / scale);
        send(surface, QEvent::MouseButtonRelease, move);
        QVERIFY(!surface.isPressed());
        QVERIFY(!ink.liveGraphic());
    }

    // While the player plays, the surface passes nothing on.
    void ignoredWhilePlaying()
    {
        InkManager ink;
        ink.inkTestAdd();
        InkPaintedItem surface;
        surface.setSize(QSizeF(400, 300));
        surface.init(&ink);
        // Two strokes: the replay's first step runs at once, so one alone would end it there.
        for (double y : {20.0, 60.0}) {
            ink.pointerPress(QPointF(20, y), 1.0);
            ink.pointerMove(QLineF(20, y, 60, y), 1.0);
            ink.pointerRelease();
        }
        ink.inkPlayer()->play();
        QVERIFY(ink.playing());
        send(surface, QEvent::MouseButtonPress, QPointF(10, 10));
        QVERIFY(!surface.isPressed());
        QVERIFY(!ink.liveGraphic());
        ink.inkPlayer()->stop();
    }

    void touchPressure_data()
    {
        QTest::addColumn<double>("pressure");
        QTest::addColumn<QSizeF>("ellipse");
        QTest::addColumn<double>("expected");
        QTest::newRow("full pressure, ellipse 30 wide") << 1.0 << QSizeF(30, 20) << 3.0;
        QTest::newRow("light touch") << 0.1 << QSizeF() << 0.2;
        QTest::newRow("half pressure") << 0.5 << QSizeF(30, 20) << 0.5;
        QTest::newRow("full pressure, no ellipse") << 1.0 << QSizeF() << 1.0;
    }
    void touchPressure()
    {
        QFETCH(double, pressure);
        QFETCH(QSizeF, ellipse);
        QFETCH(double, expected);
        QTouchEvent::TouchPoint point(1);
        point.setPressure(pressure);
        point.setEllipseDiameters(ellipse);
        QCOMPARE(InkPaintedItem::touchPressure(point), expected);
    }
};

QTEST_MAIN(tst_InkPaintedItem)
#include "tst_InkPaintedItem.moc"
