#include "board/ink/InkRender.h"

#include "board/graphics/GraphicPaint.h"
#include "board/ink/InkItem.h"

#include <QPainter>

bool paintsHalf(const QList<InkItem *> &layers, int layer, int currentLayer)
{
    return layer >= 0 && layer < layers.size() && layers.at(layer)->opacityHalf() && layer != currentLayer;
}

void renderRange(QPainter *painter, int currentLayer, const QList<InkItem *> &layers, double scale, InkPlace from,
                 InkPlace to, const GraphicBasic *skip)
{
    if (!painter)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // One scale of the painter rather than a scaled copy of every path.
    painter->save();
    if (scale != 1.0)
        painter->scale(scale, scale);
    const int lastLayer = qMin(to.layer, layers.size() - 1);
    for (int i = qMax(0, from.layer); i <= lastLayer; ++i) {
        const GraphicList &graphics = layers.at(i)->graphics();
        const bool half = paintsHalf(layers, i, currentLayer);
        const int first = i == from.layer ? qMax(0, from.row) : 0;
        const int end = i == to.layer ? qMin(to.row, graphics.size()) : graphics.size();
        for (int row = first; row < end; ++row) {
            if (graphics.at(row) != skip)
                paintGraphic(painter, graphics.at(row), half, 1.0);
        }
    }
    painter->restore();
}

QVector<InkPiece> piecesIn(int currentLayer, const QList<InkItem *> &layers, InkPlace from, InkPlace to,
                           const GraphicBasic *skip, const QRectF &inkArea)
{
    QVector<InkPiece> pieces;
    const int lastLayer = qMin(to.layer, layers.size() - 1);
    for (int i = qMax(0, from.layer); i <= lastLayer; ++i) {
        const GraphicList &graphics = layers.at(i)->graphics();
        const bool half = paintsHalf(layers, i, currentLayer);
        const int first = i == from.layer ? qMax(0, from.row) : 0;
        const int end = i == to.layer ? qMin(to.row, graphics.size()) : graphics.size();
        for (int row = first; row < end; ++row) {
            const GraphicBasic *graphic = graphics.at(row);
            if (graphic == skip)
                continue;
            const QRectF area = paintedArea(graphic);
            if (area.intersects(inkArea))
                pieces.append({graphic, area, half});
        }
    }
    return pieces;
}

void paintPieces(QPainter *painter, const QVector<InkPiece> &pieces, const QRectF &inkArea)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const InkPiece &piece : pieces) {
        if (piece.area.intersects(inkArea))
            paintGraphic(painter, piece.graphic, piece.half, 1.0, inkArea);
    }
}

void renderLayers(QPainter *painter, int currentLayer, const QList<InkItem *> &layers, double scale, int first,
                  int last, const GraphicBasic *skip)
{
    renderRange(painter, currentLayer, layers, scale, {first, 0}, {last + 1, 0}, skip);
}

void render(QPainter *painter, int currentLayer, const QList<InkItem *> &layers, double scale)
{
    renderLayers(painter, currentLayer, layers, scale, 0, layers.size() - 1, nullptr);
}
