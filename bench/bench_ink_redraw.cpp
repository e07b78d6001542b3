// bench-libs: board Qt5::Quick
// Redraw of a whiteboard page of 1 000 and 10 000 pen strokes, the time from a new pen point to
// its pixels, and the cost of each step of an edit, beside a plain QPainter drawing the same
// polylines and beside a full render of the page. The page is 1920 x 1080; every stroke is a
// 30-point random walk drawn through the ink manager, as a user's gesture would, and a filled
// rectangle sits in the middle of the painting order (half the strokes below it, half above).
// Rows of the first table:
//   plain polylines   QPainter::drawPolyline of every stroke (the base)
//   full render       render(): every graphic painted (what a rebuild of the kept picture costs)
//   surface redraw    InkPaintedItem::paint of the whole item with the kept picture
//   pen-to-pixel      one pointerMove plus the repaint of the area it asked for
//   plain segment     QPainter drawing that one segment (the base of pen-to-pixel)
// The second table times one step of each edit, from the call until the surface has repainted
// what the step asked for:
//   full render       the step plus a render of the whole page (what every such step cost
//                     when an edit rebuilt the kept pictures: the base; for a selection, which
//                     repainted nothing then, the step alone)
//   new path          the step plus the surface's repaint of the asked area; mean and worst
//                     step of the gesture
// Edits: select (the rectangle and a stroke selected in turn: a selection makes the pictures
// around the graphic, all around its centre when it turns), move (a drag of the rectangle), undo
// move (undo and redo of that move, in turn), rotate (the spin bar turning the rectangle), layer
// change (the rectangle moved to the top of the stacking order and back), restack by one (the
// rectangle moved down the stacking order one place a step, ten places, and back up), erase (an
// eraser sweep of 480 units across the page) and undo erase (undo and redo of that sweep, which
// touched every stroke it crossed).
// Goals: the surface redraw of 10 000 strokes, and every edit step at 10 000 strokes, within a
// 60 fps frame (16.7 ms). The selection's row is shown beside them, outside the goal.
//   usage: bench_ink_redraw [seconds per measurement, default 0.5]
#include "SurfaceRepaints.h"
#include "board/ink/InkItem.h"
#include "board/ink/InkManager.h"
#include "board/ink/InkPaintedItem.h"
#include "board/ink/InkRender.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include <time.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPoints = 30;
// Even, so that the undo rows end where they began.
constexpr int kBaselineSteps = 4;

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

// Milliseconds of processor time this thread has used: on a shared machine the wall clock also
// counts the time other work held the processor.
double threadMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct StepTimes
{
    double mean = 0;
    double worst = 0;
    double cpuMean = 0;
    double cpuWorst = 0;
};

// Each of count steps timed on its own, by the wall clock and by the thread's processor time.
StepTimes timeSteps(int count, const std::function<void(int)> &step)
{
    StepTimes out;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadMs();
        step(i);
        const double ms = clock.nsecsElapsed() / 1e6;
        const double cpuMs = threadMs() - cpu;
        out.mean += ms / count;
        out.worst = std::max(out.worst, ms);
        out.cpuMean += cpuMs / count;
        out.cpuWorst = std::max(out.cpuWorst, cpuMs);
    }
    return out;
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

void drawWalk(InkManager &ink, const QPolygonF &walk)
{
    ink.pointerPress(walk.first(), 1.0);
    for (int k = 1; k < walk.size(); ++k)
        ink.pointerMove(QLineF(walk.at(k - 1), walk.at(k)), 1.0);
    ink.pointerRelease();
}

void row(const char *name, int strokes, double ms, double base)
{
    std::printf("%-16s %7d %12.3f %10.2f\n", name, strokes, ms, base > 0 ? ms / base : 0.0);
}

// The ratio to a base that rendered the page; a dash where the step repainted nothing before.
void ratio(bool shown, double ms, double base)
{
    if (shown && base > 0)
        std::printf(" %8.4f", ms / base);
    else
        std::printf(" %8s", "-");
}

void editRow(const char *name, int strokes, bool renderedPage, const StepTimes &full, const StepTimes &path)
{
    std::printf("%-14s %7d | %9.1f %9.1f | %8.2f %8.2f", name, strokes, full.mean, full.cpuMean, path.mean,
                path.worst);
    ratio(renderedPage, path.mean, full.mean);
    std::printf(" | %8.2f %8.2f", path.cpuMean, path.cpuWorst);
    ratio(renderedPage, path.cpuMean, full.cpuMean);
    std::printf("\n");
}

// One edit gesture, stepped: start, a step (by its number) and the end.
struct Gesture
{
    const char *name;
    std::function<void()> start;
    std::function<void(int)> step;
    std::function<void()> finish;
    int steps;
    // Whether the step used to repaint the whole page.
    bool repaintedPage = true;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1)
        seconds = std::atof(argv[1]);
    std::mt19937 random(7);

    struct EditFigures
    {
        const char *name;
        int strokes;
        bool renderedPage;
        StepTimes full;
        StepTimes path;
    };
    QList<EditFigures> edits;

    std::printf("%-16s %7s %12s %10s\n", "measure", "strokes", "ms", "x base");
    for (int count : {1000, 10000}) {
        const QList<QPolygonF> polylines = walks(count, random);
        InkManager ink;
        ink.inkTestAdd();
        ink.menuPen()->setPenSize(6);
        for (int i = 0; i < polylines.size(); ++i) {
            if (i == polylines.size() / 2) {
                ink.setGraphicType(6);
                ink.menuShape()->setFillColor(QStringLiteral("#3abcf7"));
                drawWalk(ink, QPolygonF(QVector<QPointF> {QPointF(860, 440), QPointF(1060, 580)}));
                ink.setGraphicType(1);
            }
            drawWalk(ink, polylines.at(i));
        }
        const int rectangleRow = polylines.size() / 2;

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

        auto fullRender = [&] {
            target.fill(Qt::transparent);
            QPainter painter(&target);
            render(&painter, ink.currentItemIndex(), ink.layers(), 1.0);
        };
        row("full render", count, measure(fullRender), base);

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
        SurfaceRepaints areas(&surface);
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
            areas.repaint(target);
        });
        const double segmentBase = measure([&] {
            const QLineF segment = next();
            QPainter painter(&target);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0xed, 0x1c, 0x24), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(segment);
        });
        ink.pointerRelease();
        areas.repaint(target);
        row("pen-to-pixel", count, penToPixel, segmentBase);
        row("plain segment", count, segmentBase, segmentBase);

        // The edits, each stepped once with a full render after every step (the base) and once
        // through the surface.
        auto undoRedo = [&](int i) { i % 2 ? ink.redo() : ink.undo(); };
        // The base and the new path sweep the eraser over different strokes.
        double sweepY = 0;
        const QList<Gesture> gestures {
            {"select", [&] { ink.setGraphicType(0); },
             [&](int i) { ink.toSelect(0, i % 2 ? rectangleRow + 1 + i : rectangleRow); }, [&] { ink.cancelSelect(); },
             20, false},
            {"move",
             [&] {
                 ink.setGraphicType(0);
                 ink.toSelect(0, rectangleRow);
                 ink.selectMove(0, 0, 0, 0);
             },
             [&](int i) { ink.selectMove(0, 3, i % 2 ? 2 : -1, i + 1); }, [&] { ink.selectMove(0, 0, 0, 0); }, 60},
            {"undo move", [] {}, undoRedo, [] {}, 20},
            {"rotate", [&] { ink.toSelect(0, rectangleRow); },
             [&](int i) { ink.selectSpin(0, (i + 1) * 3.0); }, [&] { ink.selectSpinCompleted(0); }, 60},
            {"layer change", [&] { ink.toSelect(0, rectangleRow); },
             [&](int i) { ink.selectLevel(0, i % 2 ? rectangleRow : ink.currentItem()->graphicCount() - 1); },
             [&] { ink.selectLevelCompleted(0); }, 20},
            {"restack by one", [&] { ink.toSelect(0, rectangleRow); },
             [&](int i) { ink.selectLevel(0, rectangleRow - (i < 10 ? i + 1 : 19 - i)); },
             [&] { ink.selectLevelCompleted(0); }, 20},
            {"erase",
             [&] {
                 ink.cancelSelect();
                 ink.setGraphicType(1);
                 ink.menuEraser()->setIsEraser(true);
                 ink.menuEraser()->setEraserSize(20);
                 ink.pointerPress(QPointF(200, sweepY), 1.0);
             },
             [&](int i) {
                 const QPointF from(200 + i * 8, sweepY + (i % 7) * 3);
                 ink.pointerMove(QLineF(from, from + QPointF(8, 3)), 1.0);
             },
             [&] {
                 ink.pointerRelease();
                 ink.menuEraser()->setIsEraser(false);
             },
             60},
            {"undo erase", [] {}, undoRedo, [] {}, 20},
        };
        for (const Gesture &gesture : gestures) {
            // The base: a few steps, each followed by the full render an edit used to cost.
            ink.setPainter(nullptr);
            sweepY = 700;
            gesture.start();
            const StepTimes full = timeSteps(kBaselineSteps, [&](int i) {
                gesture.step(i);
                if (gesture.repaintedPage)
                    fullRender();
            });
            gesture.finish();
            // The new path: the same gesture again, every step repainted by the surface.
            surface.init(&ink);
            ink.setPainter(&areas);
            target.fill(Qt::transparent);
            {
                QPainter painter(&target);
                surface.paint(&painter);
            }
            areas.repaint(target);
            sweepY = 300;
            gesture.start();
            areas.repaint(target);
            const StepTimes path = timeSteps(gesture.steps, [&](int i) {
                gesture.step(i);
                areas.repaint(target);
            });
            gesture.finish();
            areas.repaint(target);
            edits.append({gesture.name, count, gesture.repaintedPage, full, path});
        }
        ink.setPainter(&surface);
        surface.release();
    }

    std::printf("\n%-14s %7s | %19s | %26s | %26s\n", "", "", "full render (base)", "new path, wall clock",
                "new path, thread time");
    std::printf("%-14s %7s | %9s %9s | %8s %8s %8s | %8s %8s %8s\n", "edit step", "strokes", "wall ms", "cpu ms",
                "mean ms", "worst ms", "x base", "mean ms", "worst ms", "x base");
    bool met = true;
    bool metCpu = true;
    for (const EditFigures &e : edits) {
        editRow(e.name, e.strokes, e.renderedPage, e.full, e.path);
        // A selection is no edit: it prepares the edits that may follow.
        if (e.strokes == 10000 && e.renderedPage) {
            met = met && e.path.worst <= 16.7;
            metCpu = metCpu && e.path.cpuWorst <= 16.7;
        }
    }
    std::printf("goal: every edit step at 10 000 strokes within 16.7 ms: %s by the wall clock, %s by thread time\n",
                met ? "met" : "missed", metCpu ? "met" : "missed");
    return 0;
}
