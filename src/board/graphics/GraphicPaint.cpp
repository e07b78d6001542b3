#include "board/graphics/GraphicPaint.h"

#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicCommonRectangle.h"
#include "board/graphics/GraphicMosaicStroke.h"
#include "board/graphics/GraphicStroke.h"
#include "board/graphics/InkColor.h"

#include <QPainter>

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

void paintGraphic(QPainter *painter, const GraphicBasic *graphic, bool half, double scale)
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
        for (const QPainterPath &chunk : stroke->chunks())
            fill(painter, chunk, brush, t);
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
            fill(painter, cell.covered, QBrush(toColor(colour)), t);
            colour += kMosaicColorStep;
        }
        break;
    }
    default:
        break;
    }
}
