#pragma once

#include <QList>

class GraphicBasic;
class InkItem;
class QPainter;

// Draws every layer in list order (bottom to top), each graphic in list order, as filled areas
// without outlines; graphics of a half-opacity layer other than currentLayer appear at alpha
// 126. Ink coordinates are multiplied by scale. The screen tools call it with scale 1.0 to put
// ink into their pictures.
void render(QPainter *painter, int currentLayer, const QList<InkItem *> &layers, double scale);

// The same for the layers first to last (inclusive), leaving out one graphic (the one being
// drawn, which the surface paints on its own).
void renderLayers(QPainter *painter, int currentLayer, const QList<InkItem *> &layers, double scale, int first,
                  int last, const GraphicBasic *skip);
