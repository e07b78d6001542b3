#include "GraphicGallery.h"

#include "EraserSweep.h"
#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicEllipse.h"
#include "board/graphics/GraphicGeometry.h"
#include "board/graphics/GraphicMosaicStroke.h"
#include "board/graphics/GraphicPaint.h"
#include "board/graphics/GraphicRectangle.h"
#include "board/graphics/GraphicRound.h"
#include "board/graphics/GraphicSquare.h"
#include "board/graphics/GraphicStroke.h"

#include <QPainter>

#include <cmath>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace GraphicGallery {

namespace {

using Graphics = std::vector<std::unique_ptr<GraphicBasic>>;

struct Scene
{
    bool half;
    std::function<void(Graphics &)> build;
};

template<typename T>
T *add(Graphics &graphics, std::unique_ptr<T> g)
{
    T *raw = g.get();
    graphics.push_back(std::move(g));
    return raw;
}

GraphicStroke *stroke(Graphics &gs, quint32 colour, int width, const QLineF &along)
{
    auto g = std::make_unique<GraphicStroke>();
    g->setColor(colour);
    g->setWidth(width);
    for (int i = 0; i <= 40; ++i)
        g->addPoint(along.pointAt(i / 40.0), 1.0);
    g->finish();
    return add(gs, std::move(g));
}

GraphicCommonLine *line(Graphics &gs, GraphicTypes type, quint32 colour, int width, const QLineF &ends)
{
    auto g = std::make_unique<GraphicCommonLine>(type);
    g->setColor(colour);
    g->setWidth(width);
    g->addPoint(ends.p1(), 1.0);
    g->addPoint(ends.p2(), 1.0);
    g->finish();
    return add(gs, std::move(g));
}

template<typename T>
T *shape(Graphics &gs, quint32 border, quint32 fill, int width, const QRectF &rect)
{
    auto g = std::make_unique<T>();
    g->setColor(border);
    g->setFillColor(fill);
    g->setWidth(width);
    g->addPoint(rect.topLeft(), 1.0);
    g->addPoint(rect.bottomRight(), 1.0);
    g->finish();
    return add(gs, std::move(g));
}

const std::map<QString, Scene> &scenes()
{
    static const std::map<QString, Scene> all {
        {"stroke", {false, [](Graphics &gs) { stroke(gs, kBlack, 10, QLineF(20, 60, 180, 60)); }}},
        {"stroke_erased",
         {false, [](Graphics &gs) { sweep(*stroke(gs, kBlack, 10, QLineF(20, 60, 180, 60)), QLineF(100, 20, 100, 100), 20); }}},
        {"stroke_half", {true, [](Graphics &gs) { stroke(gs, kRed, 10, QLineF(20, 60, 180, 60)); }}},
        {"stroke_loop_erased",
         {false,
          [](Graphics &gs) {
              // A loop that crosses itself, swelling and thinning, erased across the crossing.
              auto g = std::make_unique<GraphicStroke>();
              g->setColor(kBlue);
              g->setWidth(8);
              for (int i = 0; i <= 60; ++i) {
                  const double a = i * 0.13;
                  g->addPoint(QPointF(100 + 70 * std::sin(a), 60 + 40 * std::sin(2 * a)), 0.4 + 0.6 * (i % 20) / 20.0);
              }
              g->finish();
              sweep(*add(gs, std::move(g)), QLineF(90, 40, 110, 80), 12);
          }}},
        {"mosaic",
         {false,
          [](Graphics &gs) {
              auto g = std::make_unique<GraphicMosaicStroke>();
              g->setWidth(20);
              g->addPoint(QPointF(30, 60), 1.0);
              g->addPoint(QPointF(170, 60), 1.0);
              g->finish();
              add(gs, std::move(g));
          }}},
        {"mosaic_erased_half",
         {true,
          [](Graphics &gs) {
              auto g = std::make_unique<GraphicMosaicStroke>();
              g->setWidth(20);
              g->addPoint(QPointF(30, 60), 1.0);
              g->addPoint(QPointF(170, 60), 1.0);
              g->finish();
              sweep(*g, QLineF(100, 20, 100, 100), 20);
              add(gs, std::move(g));
          }}},
        {"line_arrow",
         {false,
          [](Graphics &gs) {
              line(gs, GraphicTypeLine, kBlack, 6, QLineF(20, 30, 180, 30));
              line(gs, GraphicTypeArrow, kBlue, 6, QLineF(20, 90, 180, 90));
          }}},
        {"line_rotated_erased",
         {false,
          [](Graphics &gs) {
              auto *l = line(gs, GraphicTypeLine, kBlack, 6, QLineF(40, 60, 160, 60));
              sweep(*l, QLineF(130, 40, 130, 80), 10);
              l->rotate(90);
              l->endRotate(false);
              auto *a = line(gs, GraphicTypeArrow, kRed, 4, QLineF(20, 100, 60, 100));
              a->rotate(270);
              a->endRotate(false);
          }}},
        {"rectangle",
         {false, [](Graphics &gs) { shape<GraphicRectangle>(gs, kBlack, kGreen, 6, QRectF(20, 20, 160, 80)); }}},
        {"rectangle_rotated_erased",
         {false,
          [](Graphics &gs) {
              auto *r = shape<GraphicRectangle>(gs, kBlack, kGreen, 6, QRectF(50, 40, 100, 40));
              sweep(*r, QLineF(60, 30, 60, 90), 20);
              r->rotate(90);
              r->endRotate(false);
          }}},
        {"rectangle_half",
         {true, [](Graphics &gs) { shape<GraphicRectangle>(gs, kBlack, kGreen, 6, QRectF(20, 20, 160, 80)); }}},
        {"square_ellipse_circle",
         {false,
          [](Graphics &gs) {
              auto *s = shape<GraphicSquare>(gs, kBlue, 0, 4, QRectF(20, 30, 50, 50));
              s->rotate(45);
              s->endRotate(false);
              shape<GraphicEllipse>(gs, kRed, kGreen, 4, QRectF(80, 30, 50, 60));
              shape<GraphicRound>(gs, kBlack, kBlue, 4, QRectF(140, 40, 50, 50));
          }}},
        {"ellipse_rotated_erased",
         {false,
          [](Graphics &gs) {
              auto *e = shape<GraphicEllipse>(gs, kRed, kGreen, 6, QRectF(40, 40, 120, 40));
              sweep(*e, QLineF(20, 60, 180, 60), 10);
              e->rotate(90);
              e->endRotate(false);
          }}},
    };
    return all;
}

} // namespace

QStringList names()
{
    QStringList list;
    for (const auto &entry : scenes())
        list << entry.first;
    return list;
}

QImage render(const QString &name)
{
    return render(name, 1.0, QRect());
}

QImage render(const QString &name, double scale, const QRect &clip)
{
    QImage image(QSize(200, 120) * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const auto found = scenes().find(name);
    if (found == scenes().end())
        return image;
    Graphics graphics;
    found->second.build(graphics);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!clip.isEmpty())
        painter.setClipRect(clip);
    painter.scale(scale, scale);
    // The clip in ink units with a pixel of room, as the surface asks for a part of the page.
    const QRectF inkClip(QRectF(clip).adjusted(-1, -1, 1, 1).topLeft() / scale,
                         QRectF(clip).adjusted(-1, -1, 1, 1).size() / scale);
    for (const auto &g : graphics) {
        if (clip.isEmpty())
            paintGraphic(&painter, g.get(), found->second.half, 1.0);
        else
            paintGraphic(&painter, g.get(), found->second.half, 1.0, inkClip);
    }
    return image;
}

} // namespace GraphicGallery
