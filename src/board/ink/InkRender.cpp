#include "board/ink/InkRender.h"

#include "board/graphics/GraphicPaint.h"
#include "board/ink/InkItem.h"

#include <QPainter>

void renderLayers(QPainter *painter, int currentLayer, const QList<InkItem *> &layers, double scale, int first,
                  int last, const GraphicBasic *skip)
{
    if (!painter)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // One scale of the painter rather than a scaled copy of every path.
    painter->save();
    if (scale != 1.0)
        painter->scale(scale, scale);
    last = qMin(last, layers.size() - 1);
    for (int i = qMax(0, first); i <= last; ++i) {
        InkItem *layer = layers.at(i);
        const bool half = layer->opacityHalf() && i != currentLayer;
        for (const GraphicBasic *graphic : layer->graphics()) {
            if (graphic != skip)
                paintGraphic(painter, graphic, half, 1.0);
        }
    }
    painter->restore();
}

void render(QPainter *painter, int currentLayer, const QList<InkItem *> &layers, double scale)
{
    renderLayers(painter, currentLayer, layers, scale, 0, layers.size() - 1, nullptr);
}
