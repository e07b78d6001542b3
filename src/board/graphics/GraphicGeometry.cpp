#include "board/graphics/GraphicGeometry.h"

#include <QVarLengthArray>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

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

QPainterPath windingPath()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    return path;
}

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

// The inner points of an arc of radius r about centre, from centre + r * from turning by angle
// (radians; the sign gives the sense, as from d1 to d2 for a turn from d1 to d2), in the steps
// of a half circle of that radius; the end points are not added.
void addArc(QPolygonF &out, const QPointF &centre, double r, const QPointF &from, double angle)
{
    const double step = kPi / halfCircleSteps(r);
    const int steps = int(std::ceil(std::abs(angle) / step - 1e-9));
    const double c = std::cos(step);
    const double s = angle < 0 ? -std::sin(step) : std::sin(step);
    double x = from.x();
    double y = from.y();
    for (int i = 1; i < steps; ++i) {
        const double nx = x * c - y * s;
        y = x * s + y * c;
        x = nx;
        out.append(centre + r * QPointF(x, y));
    }
}

} // namespace

QPolygonF strokeOutline(const QList<QPointF> &allPoints, const QList<double> &allWidths, int first, int count)
{
    QPolygonF out;
    if (count < 2 || first < 0 || first + count > allPoints.size() || first + count > allWidths.size())
        return out;
    QVarLengthArray<QPointF, 32> points(count);
    QVarLengthArray<double, 32> widths(count);
    for (int i = 0; i < count; ++i) {
        points[i] = allPoints.at(first + i);
        widths[i] = allWidths.at(first + i);
    }
    // Each segment's direction and left normal; a segment too short to hold the change of width
    // between its ends (one end's circle inside the other's) has no sides.
    QVarLengthArray<QPointF, 32> dir(count - 1);
    QVarLengthArray<double, 32> length(count - 1);
    for (int i = 0; i + 1 < count; ++i) {
        const QPointF d = points[i + 1] - points[i];
        const double l = std::hypot(d.x(), d.y());
        if (l <= 0 || l <= std::abs(widths[i + 1] - widths[i]) / 2)
            return {};
        dir[i] = d / l;
        length[i] = l;
    }
    auto normal = [&](int i) { return QPointF(-dir[i].y(), dir[i].x()); };
    auto radius = [&](int i) { return widths[i] / 2; };
    // The right side forward, the end cap, the left side backward and the start cap. At a turn
    // the outer side follows the circle about the point and the inner side takes the crossing
    // of the two sides. The circle also stands out where a side narrows away from it.
    out.reserve(4 * count + 4 * halfCircleSteps(radius(0)) + 4);
    bool ok = true;
    // Each side is shared by the joints at its two ends, and each joint may take up to half of
    // it; a joint that needs more leaves an outline that folds back on itself, which only a
    // general union can sort out (sharp turns or steep changes of width between close points).
    // Where the side from a to b (on the circle of radius r about centre) first meets the circle,
    // and the angle from there to b.
    auto entry = [&ok](const QPointF &a, const QPointF &b, const QPointF &centre, double r, double *angle) {
        const QPointF ab = a - b;
        const double squared = QPointF::dotProduct(ab, ab);
        const double t = squared > 0 ? -2 * QPointF::dotProduct(b - centre, ab) / squared : 0;
        *angle = 0;
        if (t > 0.5)
            ok = false;
        if (t <= 1e-9 || t > 0.5)
            return b;
        const QPointF at = b + t * ab;
        const QPointF u = (at - centre) / r;
        const QPointF v = (b - centre) / r;
        *angle = std::abs(std::atan2(u.x() * v.y() - u.y() * v.x(), QPointF::dotProduct(u, v)));
        return at;
    };
    // The joint at point j on the right-hand side of travel from point prev to point next.
    auto joint = [&](int prev, int j, int next) {
        const QPointF p = points[j];
        const double r = radius(j);
        const bool forward = next > j;
        const QPointF d1 = forward ? dir[prev] : -dir[j];
        const QPointF d2 = forward ? dir[j] : -dir[next];
        const QPointF n1(-d1.y(), d1.x());
        const QPointF n2(-d2.y(), d2.x());
        const QPointF sideIn = points[prev] - radius(prev) * n1;
        const QPointF sideOut = points[next] - radius(next) * n2;
        const QPointF from = p - r * n1;
        const QPointF to = p - r * n2;
        const double cross = d1.x() * d2.y() - d1.y() * d2.x();
        const double dot = QPointF::dotProduct(d1, d2);
        if (dot < 0 && std::abs(cross) <= 1e-9) {
            // Straight back over itself: both sides meet in front of the point.
            ok = false;
            return;
        }
        const double turn = std::atan2(cross, dot);
        double bulgeIn = 0;
        double bulgeOut = 0;
        const QPointF in = entry(sideIn, from, p, r, &bulgeIn);
        const QPointF out2 = entry(sideOut, to, p, r, &bulgeOut);
        const double sweep = turn + bulgeIn + bulgeOut;
        if (sweep > 1e-9) {
            out.append(in);
            addArc(out, p, r, (in - p) / r, sweep);
            out.append(out2);
            return;
        }
        if (std::abs(turn) <= 1e-9) {
            // Straight on: the sides meet at one point, left out where they run on in one line
            // (every point costs when the outline is painted).
            const QPointF a = from - sideIn;
            const QPointF b = sideOut - from;
            if (std::abs(a.x() * b.y() - a.y() * b.x()) > 1e-9 * std::hypot(a.x(), a.y()) * std::hypot(b.x(), b.y()))
                out.append(from);
            return;
        }
        QPointF crossing;
        const QLineF before(sideIn, from);
        const QLineF after(to, sideOut);
        if (before.intersects(after, &crossing) != QLineF::BoundedIntersection
            || QLineF(crossing, from).length() > before.length() / 2
            || QLineF(crossing, to).length() > after.length() / 2) {
            ok = false;
            return;
        }
        out.append(crossing);
    };
    const int last = count - 1;
    out.append(points[0] - radius(0) * normal(0));
    for (int j = 1; ok && j < last; ++j)
        joint(j - 1, j, j + 1);
    out.append(points[last] - radius(last) * normal(last - 1));
    addArc(out, points[last], radius(last), -normal(last - 1), kPi);
    out.append(points[last] + radius(last) * normal(last - 1));
    for (int j = last - 1; ok && j > 0; --j)
        joint(j + 1, j, j - 1);
    out.append(points[0] + radius(0) * normal(0));
    addArc(out, points[0], radius(0), normal(0), kPi);
    if (!ok)
        return {};
    out.append(out.first());
    return out;
}

QPolygonF capsulePolygon(const QLineF &segment, double width1, double width2)
{
    return capsuleOutline(segment, width1, width2, true);
}

QPolygonF capsuleFrontPolygon(const QLineF &segment, double width1, double width2)
{
    return capsuleOutline(segment, width1, width2, false);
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

namespace {

// Whether the segment from p to q reaches the rectangle.
bool reachesRect(const QPointF &p, const QPointF &q, const QRectF &rect)
{
    if (std::max(p.x(), q.x()) < rect.left() || std::min(p.x(), q.x()) > rect.right()
        || std::max(p.y(), q.y()) < rect.top() || std::min(p.y(), q.y()) > rect.bottom())
        return false;
    // Within the box of the segment: it reaches the rectangle unless all four corners lie on
    // one side of its line.
    const QPointF d = q - p;
    int above = 0;
    int below = 0;
    for (const QPointF &corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        const double side = d.x() * (corner.y() - p.y()) - d.y() * (corner.x() - p.x());
        above += side > 0;
        below += side < 0;
    }
    return above < 4 && below < 4;
}

// The signed angle the segment from p to q sweeps about c (which it does not pass through).
double sweep(const QPointF &c, const QPointF &p, const QPointF &q)
{
    const QPointF a = p - c;
    const QPointF b = q - c;
    return std::atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y());
}

// The point of around's border on the ray from its centre at angle a.
QPointF onBorder(const QRectF &around, double a)
{
    const double x = std::cos(a);
    const double y = std::sin(a);
    const double hx = around.width() / 2;
    const double hy = around.height() / 2;
    const double t = std::min(std::abs(x) > 1e-12 ? hx / std::abs(x) : 1e300,
                              std::abs(y) > 1e-12 ? hy / std::abs(y) : 1e300);
    return around.center() + QPointF(x * t, y * t);
}

// Where a way round meets around's border coming from p (outside the rectangle around holds):
// the nearest point of the border from outside, straight out from the centre from inside. The
// segment between keeps clear of the rectangle either way.
QPointF borderPoint(const QRectF &around, const QPointF &p)
{
    if (!around.contains(p))
        return QPointF(qBound(around.left(), p.x(), around.right()), qBound(around.top(), p.y(), around.bottom()));
    const QPointF c = around.center();
    return onBorder(around, std::atan2(p.y() - c.y(), p.x() - c.x()));
}

// The way round along around's border, from one point of it to another, turning by angle about
// its centre.
void wayRound(QPolygonF &out, const QRectF &around, const QPointF &from, double angle, const QPointF &to)
{
    const QPointF c = around.center();
    const double hx = around.width() / 2;
    const double hy = around.height() / 2;
    const double start = std::atan2(from.y() - c.y(), from.x() - c.x());
    const double end = start + angle;
    out.append(from);
    // The corners passed, in the direction of the turn.
    const double corner = std::atan2(hy, hx);
    const double corners[4] = {corner, M_PI - corner, M_PI + corner, 2 * M_PI - corner};
    const double low = std::min(start, end);
    const double high = std::max(start, end);
    QVector<double> passed;
    for (double turn = std::floor(low / (2 * M_PI)) * 2 * M_PI; turn < high; turn += 2 * M_PI) {
        for (double a : corners) {
            if (turn + a > low && turn + a < high)
                passed.append(turn + a);
        }
    }
    if (angle < 0)
        std::reverse(passed.begin(), passed.end());
    for (double a : qAsConst(passed))
        out.append(onBorder(around, a));
    out.append(to);
}

} // namespace

QPolygonF polygonNear(const QPolygonF &polygon, const QRectF &rect, double room)
{
    int n = polygon.size();
    if (n > 1 && polygon.first() == polygon.last())
        --n;
    if (n < 3)
        return polygon;
    const QRectF around = rect.adjusted(-room, -room, room, room);
    const QPointF c = rect.center();
    std::vector<char> reaches(n);
    bool any = false;
    bool all = true;
    for (int k = 0; k < n; ++k) {
        reaches[k] = reachesRect(polygon.at(k), polygon.at((k + 1) % n), rect);
        any = any || reaches[k];
        all = all && reaches[k];
    }
    if (all)
        return polygon;
    if (!any) {
        // Wholly away from the rectangle: it adds its winding number to every point of it.
        double total = 0;
        for (int k = 0; k < n; ++k)
            total += sweep(c, polygon.at(k), polygon.at((k + 1) % n));
        if (!std::isfinite(total))
            return polygon;
        const int winding = int(std::lround(total / (2 * M_PI)));
        QPolygonF loop({around.topLeft(), around.topRight(), around.bottomRight(), around.bottomLeft()});
        if (winding < 0)
            std::reverse(loop.begin(), loop.end());
        QPolygonF out;
        for (int i = 0; i < std::abs(winding); ++i)
            out << loop;
        return out;
    }
    // A point is kept when an edge at it reaches the rectangle; the kept points bound the runs
    // that keep away, and both edges out of a run's ends stay as they were.
    auto kept = [&](int k) { return reaches[k] || reaches[(k + n - 1) % n]; };
    int first = 0;
    while (!kept(first))
        ++first;
    QPolygonF out;
    out.reserve(n);
    for (int i = 0; i < n;) {
        const int k = (first + i) % n;
        if (kept(k)) {
            out.append(polygon.at(k));
            ++i;
            continue;
        }
        const QPointF from = polygon.at((k + n - 1) % n);
        double angle = sweep(c, from, polygon.at(k));
        int j = i;
        while (j < n && !kept((first + j) % n)) {
            const int v = (first + j) % n;
            angle += sweep(c, polygon.at(v), polygon.at((v + 1) % n));
            ++j;
        }
        // Onto the border and off it again, the turn of those two steps taken out of the way round.
        const QPointF to = polygon.at((first + j) % n);
        if (!std::isfinite(angle))
            return polygon;
        const QPointF on = borderPoint(around, from);
        const QPointF off = borderPoint(around, to);
        wayRound(out, around, on, angle - sweep(c, from, on) - sweep(c, off, to), off);
        i = j;
    }
    return out;
}
