#pragma once

#include <QRectF>
#include <QtGlobal>

class GraphicBasic;
class QPainter;

// The first cell of a mosaic is filled in this colour; each next cell in map order takes the
// previous value plus kMosaicColorStep.
constexpr quint32 kMosaicFirstColor = 0xFF3ABCF7u;
constexpr quint32 kMosaicColorStep = 100;

// Paints one graphic as filled areas without outlines: the border and inside of a shape, the
// chunks of a stroke, the outline of a line or arrow, the covered part of each mosaic cell.
// With half set, colours (not the mosaic's) are drawn at alpha 126. Coordinates are ink units
// scaled by scale. A stroke or mosaic of one point draws nothing.
void paintGraphic(QPainter *painter, const GraphicBasic *graphic, bool half, double scale);
// The same, leaving out the pieces of a stroke or mosaic that cannot reach inkClip (ink units)
// and handing the rasterizer only what of the others lies within two device pixels of it: what
// it paints inside inkClip is what the full call paints there.
void paintGraphic(QPainter *painter, const GraphicBasic *graphic, bool half, double scale, const QRectF &inkClip);

// The area (ink units) paintGraphic covers at scale 1: the control rectangles of the paths it
// fills; empty when it paints nothing.
QRectF paintedArea(const GraphicBasic *graphic);
