// bench-libs: board Qt5::Quick
// Redraw of a whiteboard page of 1 000 and 10 000 pen strokes, and the time from a new pen
// point to its pixels, beside a plain QPainter drawing the same polylines. The page is
// 1920 x 1080; every stroke is a 30-point random walk drawn through the ink manager, as a
// user's gesture would. Rows:
//   plain polylines   QPainter::drawPolyline of every stroke (the base)
//   full render       render(): every graphic painted (what a rebuild of the kept picture costs)
//   surface redraw    InkPaintedItem::paint of the whole item with the kept picture
//   pen-to-pixel      one pointerMove plus the repaint of the area it asked for
//   plain segment     QPainter drawing that one segment (the base of pen-to-pixel)
// Goal: the surface redraw of 10 000 strokes within a 60 fps frame (16.7 ms).
//   usage: bench_ink_redraw [seconds per measurement, default 0.5]
#include "board/ink/InkItem.h"
#include "board/ink/InkManager.h"
#include "board/ink/InkPaintedItem.h"
#include "board/ink/InkRender.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPoints = 30;

double seconds = 0.5;

// Mean milliseconds per call of step, run for the measurement time.
double measure(const std::function<void()> &step)
{
    step();
    QElapsedTimer clock;
    clock.start();
    int runs = 0;
    while (clock.nsecsElapsed() < qint64(seconds * 1e9) || runs < 3) {
        step();
        ++runs;
    }
    return clock.nsecsElapsed() / 1e6 / runs;
}

QList<QPolygonF> walks(int count, std::mt19937 &random)
{
    std::uniform_real_distribution<double> x(0, kWidth), y(0, kHeight), step(-12, 12);
    QList<QPolygonF> out;
    for (int i = 0; i < count; ++i) {
        QPolygonF walk;
        QPointF p(x(random), y(random));
        for (int k = 0; k < kPoints; ++k) {
            walk << p;
            p += QPointF(step(random) + 5, step(random));
        }
        out << walk;
    }
    return out;
}

void row(const char *name, int strokes, double ms, double base)
{
    std::printf("%-16s %7d %12.3f %10.2f\n", name, strokes, ms, base > 0 ? ms / base : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1)
        seconds = std::atof(argv[1]);
    std::mt19937 random(7);

    std::printf("%-16s %7s %12s %10s\n", "measure", "strokes", "ms", "x base");
    for (int count : {1000, 10000}) {
        const QList<QPolygonF> polylines = walks(count, random);
        InkManager ink;
        ink.inkTestAdd();
        ink.menuPen()->setPenSize(6);
        for (const QPolygonF &walk : polylines) {
            ink.pointerPress(walk.first(), 1.0);
            for (int k = 1; k < walk.size(); ++k)
                ink.pointerMove(QLineF(walk.at(k - 1), walk.at(k)), 1.0);
            ink.pointerRelease();
        }

        QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        const double base = measure([&] {
            target.fill(Qt::transparent);
            QPainter painter(&target);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0xed, 0x1c, 0x24), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            for (const QPolygonF &walk : polylines)
                painter.drawPolyline(walk);
        });
        row("plain polylines", count, base, base);

        row("full render", count, measure([&] {
                target.fill(Qt::transparent);
                QPainter painter(&target);
                render(&painter, ink.currentItemIndex(), ink.layers(), 1.0);
            }),
            base);

        InkPaintedItem surface;
        surface.setSize(QSizeF(kWidth, kHeight));
        surface.init(&ink);
        row("surface redraw", count, measure([&] {
                target.fill(Qt::transparent);
                QPainter painter(&target);
                surface.paint(&painter);
            }),
            base);

        // A long gesture in progress: each new point repaints the area it asked for.
        struct AreaPainter : IInkPainter
        {
            void update() override { surface->update(); }
            void updateLive(const QRectF &a) override { area = a; }
            void updateCommitted(const GraphicBasic *g) override { surface->updateCommitted(g); }
            InkPaintedItem *surface = nullptr;
            QRectF area;
        } areas;
        areas.surface = &surface;
        ink.setPainter(&areas);
        QPointF pen(100, 540);
        ink.pointerPress(pen, 1.0);
        int step = 0;
        auto next = [&] {
            const QPointF to(100 + (step % 1700), 540 + 200 * std::sin(step / 40.0));
            ++step;
            const QLineF segment(pen, to);
            pen = to;
            return segment;
        };
        const double penToPixel = measure([&] {
            ink.pointerMove(next(), 1.0);
            QPainter painter(&target);
            painter.setClipRect(areas.area.toAlignedRect());
            surface.paint(&painter);
        });
        const double segmentBase = measure([&] {
            const QLineF segment = next();
            QPainter painter(&target);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0xed, 0x1c, 0x24), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(segment);
        });
        ink.pointerRelease();
        ink.setPainter(&surface);
        row("pen-to-pixel", count, penToPixel, segmentBase);
        row("plain segment", count, segmentBase, segmentBase);
        surface.release();
    }
    return 0;
}
