#pragma once

#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

// Geometry shared by the graphics, the eraser and the selection overlays.

// An empty path that fills with the winding rule, as the cut-out areas of the graphics do.
QPainterPath windingPath();

// The area swept by a round brush along a segment whose width runs from width1 at its start
// to width2 at its end: two sides and a half circle around each end.
QPainterPath capsulePath(const QLineF &segment, double width1, double width2);
QPolygonF capsulePolygon(const QLineF &segment, double width1, double width2);
// The capsule without the half circle around its start, closed by the straight line across
// it: what a segment adds to the one before it when that one already covers its start.
QPolygonF capsuleFrontPolygon(const QLineF &segment, double width1, double width2);
// The outline of the capsules of count points (count >= 2) from first on and their widths: filled
// with the winding rule it covers what the capsules of its segments cover together, in one
// polygon of a few points per segment. Empty when a segment is too short to hold the change of
// width between its ends (one end's circle lies inside the other's).
QPolygonF strokeOutline(const QList<QPointF> &points, const QList<double> &widths, int first, int count);
// The eraser's shape: the capsule of one width.
QPolygonF capsulePolygon(const QLineF &segment, double width);

// A closed polygon as it matters inside rect, for painting a part of a page: every edge that
// reaches rect stays as it is, and each run of edges that keeps away from it is replaced by a
// short way round just outside rect (room) that winds about it as much, so every point of rect
// keeps its winding number. Filled with the winding rule, the result paints inside rect what
// the polygon paints there, pixel for pixel, while the rasterizer walks only what lies near.
// Empty when the polygon does not wind about rect at all.
QPolygonF polygonNear(const QPolygonF &polygon, const QRectF &rect, double room);

// What the outline of a line or an arrow gives: the end points after lengthening, the
// rectangle spanned by the given end points, the drawn outline and, for the arrow, a band of
// four points enclosing the whole arrow.
struct LineOutline
{
    QLineF line;
    QRectF rect;
    QPolygonF polygon;
    QPolygonF band;
};

// Four points; a segment shorter than the width is lengthened backwards from its end.
LineOutline lineOutline(double x1, double y1, double x2, double y2, int width);
// Seven points: shaft 1 width wide, head 4 widths wide; at least 3 widths long.
LineOutline arrowOutline(double x1, double y1, double x2, double y2, int width);

// (x, y) turned by degrees about the origin (clockwise on screen).
QPointF rotatePoint(double x, double y, double degrees);

// The map that turns a graphic with its canvas by multi quarter turns: the rotation about the
// origin followed by the shift that brings the canvas (width by height after the turn) back
// into place.
QTransform quarterTurn(int multi, int width, int height);

// Rotation by degrees about a centre.
QTransform rotationAbout(const QPointF &centre, double degrees);
