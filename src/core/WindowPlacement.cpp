#include "core/WindowPlacement.h"

#include <algorithm>

namespace WindowPlacement {

namespace {

// One past the area's right and bottom edges.
int endX(const QRect &r) { return r.x() + r.width(); }
int endY(const QRect &r) { return r.y() + r.height(); }

bool overlapsAny(const QRect &rect, const QList<QRect> &open)
{
    return std::any_of(open.cbegin(), open.cend(), [&](const QRect &o) { return o.intersects(rect); });
}

} // namespace

QRect place(const QRect &area, const QSize &preferred, const QSize &minimum, const QList<QRect> &open)
{
    const QSize size = preferred.boundedTo(area.size()).expandedTo(minimum);

    QList<QPoint> candidates{area.topLeft()};
    for (const QRect &o : open) {
        candidates << QPoint(endX(o), o.y()) << QPoint(o.x(), endY(o));
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const QPoint &a, const QPoint &b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    for (const QPoint &at : candidates) {
        if (!area.contains(at))
            continue;
        const QSize fitted(std::min(size.width(), endX(area) - at.x()), std::min(size.height(), endY(area) - at.y()));
        if (fitted.width() < minimum.width() || fitted.height() < minimum.height())
            continue;
        const QRect rect(at, fitted);
        if (!overlapsAny(rect, open))
            return rect;
    }

    // Every free place is too small: one step further down and right for each open window, back
    // to the corner once the window would leave the area.
    const int room = std::max(0, std::min(area.width() - size.width(), area.height() - size.height()));
    const int steps = room / CascadeStep + 1;
    const int offset = CascadeStep * int(open.size() % steps);
    const QRect cascaded(area.topLeft() + QPoint(offset, offset), size);
    return QRect(keepInside(area, cascaded), size);
}

QPoint keepInside(const QRect &area, const QRect &window)
{
    int x = window.x();
    int y = window.y();
    if (x + window.width() > endX(area))
        x = endX(area) - window.width();
    if (y + window.height() > endY(area))
        y = endY(area) - window.height();
    return QPoint(std::max(x, area.x()), std::max(y, area.y()));
}

} // namespace WindowPlacement
