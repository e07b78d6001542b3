#include "board/graphics/GraphicGeometry.h"

#include <QtMath>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

QPointF unit(const QPointF &from, const QPointF &to)
{
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    return length > 0 ? d / length : QPointF(1, 0);
}

// Steps shared by the line and the arrow: a zero-length segment gets 1 unit of length, the
// rectangle is taken, and the start goes back until the segment is at least minLength long.
void prepare(double x1, double y1, double &x2, double &y2, double minLength, LineOutline &out, QPointF &start,
             QPointF &end)
{
    if (x1 == x2 && y1 == y2)
        x2 = x1 + 1;
    out.rect = QRectF(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
    start = QPointF(x1, y1);
    end = QPointF(x2, y2);
    const QPointF u = unit(start, end);
    if (QLineF(start, end).length() < minLength)
        start = end - u * minLength;
    out.line = QLineF(start, end);
}

} // namespace

QPainterPath capsulePath(const QLineF &segment, double width1, double width2)
{
    const double r1 = width1 / 2;
    const double r2 = width2 / 2;
    const double a = segment.angle();
    const double t = (90 - a) * kPi / 180;
    const QPointF n(std::cos(t), std::sin(t));
    const QPointF p1 = segment.p1();
    const QPointF p2 = segment.p2();

    QPainterPath path;
    path.moveTo(p1 - r1 * n);
    path.lineTo(p2 - r2 * n);
    path.arcTo(QRectF(p2.x() - r2, p2.y() - r2, width2, width2), a + 90, -180);
    path.lineTo(p1 + r1 * n);
    path.arcTo(QRectF(p1.x() - r1, p1.y() - r1, width1, width1), a - 90, -180);
    path.closeSubpath();
    return path;
}

namespace {

// Points on a half circle kept within this distance of the true circle (ink units).
constexpr double kArcTolerance = 0.1;
constexpr int kMaxArcSteps = 64;

// Steps of a half circle of radius r: enough that no chord strays more than the tolerance.
int halfCircleSteps(double r)
{
    if (r <= kArcTolerance)
        return 2;
    const double step = 2 * std::acos(1 - kArcTolerance / r);
    return qBound(2, int(std::ceil(kPi / step)), kMaxArcSteps);
}

// The inner points of the half circle of radius r about centre from centre + r * from to
// centre - r * from, through centre + r * through; the end points are not added.
void addHalfCircle(QPolygonF &out, const QPointF &centre, double r, const QPointF &from, const QPointF &through)
{
    const int steps = halfCircleSteps(r);
    const double angle = kPi / steps;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Turning (cos, sin) one step at a time: from at 0, through at a quarter turn.
    double cosine = 1;
    double sine = 0;
    for (int i = 1; i < steps; ++i) {
        const double next = cosine * c - sine * s;
        sine = sine * c + cosine * s;
        cosine = next;
        out.append(centre + r * (cosine * from + sine * through));
    }
}

QPolygonF capsuleOutline(const QLineF &segment, double width1, double width2, bool startCap)
{
    // The outline of capsulePath, computed directly: its half circles become points on the
    // circle instead of curves flattened by the path code, which costs several times more and
    // is paid for every segment of every stroke a page loads.
    const double r1 = width1 / 2;
    const double r2 = width2 / 2;
    const QPointF p1 = segment.p1();
    const QPointF p2 = segment.p2();
    const double length = segment.length();
    const QPointF d = length > 0 ? QPointF(segment.dx() / length, segment.dy() / length) : QPointF(1, 0);
    const QPointF n(-d.y(), d.x());

    QPolygonF polygon;
    polygon.reserve(2 * halfCircleSteps(std::max(r1, r2)) + 4);
    polygon.append(p1 - r1 * n);
    polygon.append(p2 - r2 * n);
    addHalfCircle(polygon, p2, r2, -n, d);
    polygon.append(p2 + r2 * n);
    polygon.append(p1 + r1 * n);
    if (startCap)
        addHalfCircle(polygon, p1, r1, n, -d);
    polygon.append(polygon.first());
    return polygon;
}

} // namespace

QPolygonF capsulePolygon(const QLineF &segment, double width1, double width2)
{
    return capsuleOutline(segment, width1, width2, true);
}

QPolygonF capsuleFrontPolygon(const QLineF &segment, double width1, double width2)
{
    return capsuleOutline(segment, width1, width2, false);
}

int capsulePointCount(double width1, double width2, bool startCap)
{
    // Two points per side, the inner points of each half circle, and the first point again.
    const int front = halfCircleSteps(width2 / 2) - 1;
    const int back = startCap ? halfCircleSteps(width1 / 2) - 1 : 0;
    return 4 + front + back + 1;
}

QPolygonF capsulePolygon(const QLineF &segment, double width)
{
    return capsulePolygon(segment, width, width);
}

LineOutline lineOutline(double x1, double y1, double x2, double y2, int width)
{
    LineOutline out;
    QPointF s, e;
    prepare(x1, y1, x2, y2, width, out, s, e);
    const QPointF u = unit(s, e);
    const QPointF n(u.y(), -u.x());
    const double h = width / 2.0;
    out.polygon = QPolygonF({s + n * h, e + n * h, e - n * h, s - n * h});
    return out;
}

LineOutline arrowOutline(double x1, double y1, double x2, double y2, int width)
{
    LineOutline out;
    QPointF s, e;
    const double w = width;
    prepare(x1, y1, x2, y2, 3 * w, out, s, e);
    const QPointF u = unit(s, e);
    const QPointF n(u.y(), -u.x());
    const QPointF shaftEnd = e - 3 * w * u;
    const QPointF barbs = e - 4 * w * u;
    out.polygon = QPolygonF({s + n * (w / 2), shaftEnd + n * (w / 2), barbs + n * (2 * w), e,
                             barbs - n * (2 * w), shaftEnd - n * (w / 2), s - n * (w / 2)});
    out.band = QPolygonF({s + n * (2 * w), e + n * (2 * w), e - n * (2 * w), s - n * (2 * w)});
    return out;
}

QPointF rotatePoint(double x, double y, double degrees)
{
    const double r = degrees * kPi / 180;
    return QPointF(x * std::cos(r) - y * std::sin(r), x * std::sin(r) + y * std::cos(r));
}

QTransform quarterTurn(int multi, int width, int height)
{
    // Exact sines and cosines, so that turning forth and back gives the same numbers again.
    static const int cosines[4] = {1, 0, -1, 0};
    static const int sines[4] = {0, 1, 0, -1};
    const int q = ((multi % 4) + 4) % 4;
    double dx = 0;
    double dy = 0;
    switch (multi) {
    case 1:
    case -3:
        dx = width;
        break;
    case -1:
    case 3:
        dy = height;
        break;
    case 2:
    case -2:
        dx = width;
        dy = height;
        break;
    default:
        break;
    }
    // QTransform maps (x, y) to (m11 x + m21 y + dx, m12 x + m22 y + dy).
    return QTransform(cosines[q], sines[q], -sines[q], cosines[q], dx, dy);
}

QTransform rotationAbout(const QPointF &centre, double degrees)
{
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    t.translate(-centre.x(), -centre.y());
    return t;
}
