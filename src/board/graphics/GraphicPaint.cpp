#include "board/graphics/GraphicPaint.h"

#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicCommonRectangle.h"
#include "board/graphics/GraphicGeometry.h"
#include "board/graphics/GraphicMosaicStroke.h"
#include "board/graphics/GraphicStroke.h"
#include "board/graphics/InkColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHalfAlpha = 126;

QBrush brushOf(quint32 colour, bool half)
{
    QColor c = toColor(colour);
    if (half)
        c.setAlpha(kHalfAlpha);
    return QBrush(c);
}

void fill(QPainter *painter, const QPainterPath &path, const QBrush &brush, const QTransform *scale)
{
    if (path.isEmpty())
        return;
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawPath(scale ? scale->map(path) : path);
}

} // namespace

namespace {

// Whether a piece can reach the clip; everything does without one.
bool reaches(const QPainterPath &path, const QRectF *inkClip)
{
    return !inkClip || path.controlPointRect().intersects(*inkClip);
}

// A path of straight edges as the rasterizer needs it inside rect: each closed polygon keeps
// its edges that reach rect and goes round just outside it elsewhere (polygonNear). A path with
// curves is left whole.
QPainterPath nearPart(const QPainterPath &path, const QRectF &rect, double room)
{
    QPainterPath out;
    out.setFillRule(path.fillRule());
    QPolygonF polygon;
    auto flush = [&] {
        const QPolygonF near = polygonNear(polygon, rect, room);
        if (near.size() >= 3)
            out.addPolygon(near);
        polygon.clear();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo())
            return path;
        if (e.isMoveTo() && !polygon.isEmpty())
            flush();
        polygon.append(QPointF(e.x, e.y));
    }
    flush();
    return out;
}

// The filled piece (ink units, painted at scale) as the rasterizer should get it: when it
// reaches out of the clip, only what matters within two device pixels of it.
QPainterPath shownPart(QPainter *painter, const QPainterPath &path, double scale, const QRectF *inkClip)
{
    if (!inkClip || inkClip->contains(path.controlPointRect()))
        return path;
    const QTransform &device = painter->deviceTransform();
    const double pixel = std::min(std::abs(device.m11()), std::abs(device.m22())) * scale;
    if (device.isRotating() || pixel <= 0)
        return path;
    const double room = 2 / pixel;
    return nearPart(path, inkClip->adjusted(-room, -room, room, room), room);
}

void paint(QPainter *painter, const GraphicBasic *graphic, bool half, double scale, const QRectF *inkClip)
{
    if (!painter || !graphic)
        return;
    const QTransform scaling = QTransform::fromScale(scale, scale);
    const QTransform *t = scale == 1.0 ? nullptr : &scaling;
    const QBrush brush = brushOf(graphic->color(), half);

    switch (graphic->kind()) {
    case KindRectangle: {
        if (graphic->graphicType < GraphicTypeRectangle || graphic->graphicType > GraphicTypeRound)
            break;
        const auto *shape = static_cast<const GraphicCommonRectangle *>(graphic);
        fill(painter, shape->borderPath(), brush, t);
        fill(painter, shape->fillPath(), brushOf(shape->fillColor(), half), t);
        break;
    }
    case KindStroke: {
        const auto *stroke = static_cast<const GraphicStroke *>(graphic);
        if (stroke->pointCount() <= 1)
            break;
        for (const QPainterPath &chunk : stroke->chunks()) {
            if (reaches(chunk, inkClip))
                fill(painter, shownPart(painter, chunk, scale, inkClip), brush, t);
        }
        break;
    }
    case KindLine: {
        if (graphic->graphicType != GraphicTypeLine && graphic->graphicType != GraphicTypeArrow)
            break;
        const auto *line = static_cast<const GraphicCommonLine *>(graphic);
        fill(painter, line->outlinePath(), brush, t);
        break;
    }
    case KindMosaic: {
        const auto *mosaic = static_cast<const GraphicMosaicStroke *>(graphic);
        if (graphic->graphicType != GraphicTypeMosaic || mosaic->pointCount() <= 1)
            break;
        quint32 colour = kMosaicFirstColor;
        for (const GraphicMosaicStroke::Cell &cell : mosaic->cells()) {
            if (reaches(cell.covered, inkClip))
                fill(painter, shownPart(painter, cell.covered, scale, inkClip), QBrush(toColor(colour)), t);
            colour += kMosaicColorStep;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

void paintGraphic(QPainter *painter, const GraphicBasic *graphic, bool half, double scale)
{
    paint(painter, graphic, half, scale, nullptr);
}

void paintGraphic(QPainter *painter, const GraphicBasic *graphic, bool half, double scale, const QRectF &inkClip)
{
    paint(painter, graphic, half, scale, &inkClip);
}

QRectF paintedArea(const GraphicBasic *graphic)
{
    if (!graphic)
        return {};
    QRectF area;
    auto add = [&area](const QPainterPath &path) {
        if (!path.isEmpty())
            area |= path.controlPointRect();
    };
    switch (graphic->kind()) {
    case KindRectangle: {
        if (graphic->graphicType < GraphicTypeRectangle || graphic->graphicType > GraphicTypeRound)
            break;
        const auto *shape = static_cast<const GraphicCommonRectangle *>(graphic);
        add(shape->borderPath());
        add(shape->fillPath());
        break;
    }
    case KindStroke: {
        const auto *stroke = static_cast<const GraphicStroke *>(graphic);
        if (stroke->pointCount() <= 1)
            break;
        // A finished stroke's bounds hold its chunks: set from them, moved and turned with them,
        // kept when erasing shrinks them. They are read without walking every chunk, which
        // matters when a repaint asks this of every graphic on the page.
        if (!graphic->bounds().isEmpty())
            return graphic->bounds();
        for (const QPainterPath &chunk : stroke->chunks())
            add(chunk);
        break;
    }
    case KindLine:
        if (graphic->graphicType == GraphicTypeLine || graphic->graphicType == GraphicTypeArrow)
            add(static_cast<const GraphicCommonLine *>(graphic)->outlinePath());
        break;
    case KindMosaic: {
        const auto *mosaic = static_cast<const GraphicMosaicStroke *>(graphic);
        if (graphic->graphicType != GraphicTypeMosaic || mosaic->pointCount() <= 1)
            break;
        for (const GraphicMosaicStroke::Cell &cell : mosaic->cells())
            add(cell.covered);
        break;
    }
    default:
        break;
    }
    return area;
}
