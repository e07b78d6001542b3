#pragma once

#include "board/graphics/GraphicBasic.h"
#include "board/graphics/GraphicGeometry.h"

#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>

#include <cmath>

// One eraser sweep made of the given segments, as the eraser gesture runs it, then the sweep's end.
inline void sweep(GraphicBasic &g, const QList<QLineF> &segments, int eraserWidth)
{
    for (const QLineF &segment : segments) {
        const QPolygonF polygon = capsulePolygon(segment, eraserWidth);
        QPainterPath path;
        path.addPolygon(polygon);
        if (g.intersects(polygon, path))
            g.erase(polygon, path, segment);
    }
    g.endErase(eraserWidth);
}

inline void sweep(GraphicBasic &g, const QLineF &segment, int eraserWidth)
{
    sweep(g, QList<QLineF>{segment}, eraserWidth);
}

inline bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance;
}
