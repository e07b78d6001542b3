#pragma once

#include <QList>
#include <QRectF>
#include <QVector>

class GraphicBasic;
class InkItem;
class QPainter;

// A place in painting order: a row of a layer. Layers paint bottom to top, each layer's graphics
// in list order.
struct InkPlace
{
    int layer = 0;
    int row = 0;
};

// Draws every layer in list order (bottom to top), each graphic in list order, as filled areas
// without outlines; graphics of a half-opacity layer other than currentLayer appear at alpha
// 126. Ink coordinates are multiplied by scale. The screen tools call it with scale 1.0 to put
// ink into their pictures.
void render(QPainter *painter, int currentLayer, const QList<InkItem *> &layers, double scale);

// The same for the layers first to last (inclusive), leaving out one graphic (the one being
// drawn, which the surface paints on its own).
void renderLayers(QPainter *painter, int currentLayer, const QList<InkItem *> &layers, double scale, int first,
                  int last, const GraphicBasic *skip);

// The graphics from one place up to (not including) another, leaving out skip.
void renderRange(QPainter *painter, int currentLayer, const QList<InkItem *> &layers, double scale, InkPlace from,
                 InkPlace to, const GraphicBasic *skip);

// A graphic picked for a repaint of part of a page: its area (ink units; paintedArea) and
// whether it paints at half opacity.
struct InkPiece
{
    const GraphicBasic *graphic;
    QRectF area;
    bool half;
};

// The graphics of a range, leaving out skip, that can reach inkArea, in painting order.
QVector<InkPiece> piecesIn(int currentLayer, const QList<InkItem *> &layers, InkPlace from, InkPlace to,
                           const GraphicBasic *skip, const QRectF &inkArea);

// Paints the pieces that reach inkArea (the painter maps ink units): what appears inside
// inkArea is what painting them all would leave there, at a cost that follows the graphics in
// the area rather than the page.
void paintPieces(QPainter *painter, const QVector<InkPiece> &pieces, const QRectF &inkArea);

// Whether the graphic paints at half opacity: its layer is set so and is not the current one.
bool paintsHalf(const QList<InkItem *> &layers, int layer, int currentLayer);
