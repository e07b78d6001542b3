#include "core/CameraFocusArea.h"

#include <algorithm>
#include <cmath>

namespace CameraFocusArea {

QRect fromView(double x, double y, double viewWidth, double viewHeight, int frameWidth, int frameHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0 || !(viewWidth > 0) || !(viewHeight > 0) || !std::isfinite(x)
        || !std::isfinite(y))
        return QRect();
    const int side = std::max(frameWidth, frameHeight) / Divisor;
    const double scale = std::min(viewHeight / frameHeight, viewWidth / frameWidth);
    // std::lround rounds halves away from zero.
    const long px = std::lround(std::clamp(x / scale, -1e9, 1e9));
    const long py = std::lround(std::clamp(y / scale, -1e9, 1e9));
    return QRect(int(px) - side / 2, int(py) - side / 2, side, side);
}

QRect toCamera(const QRect &area, int frameWidth, int frameHeight, int rotationDegrees, bool front)
{
    // Exact sines and cosines of the quarter turns; turning back is turning by minus the angle.
    static const int Sin[4] = {0, 1, 0, -1};
    static const int Cos[4] = {1, 0, -1, 0};
    const int quarter = ((-int(std::lround(rotationDegrees / 90.0))) % 4 + 4) % 4;
    const int cx = frameWidth / 2;
    const int cy = frameHeight / 2;
    const long xs[2] = {area.x(), long(area.x()) + area.width()};
    const long ys[2] = {area.y(), long(area.y()) + area.height()};
    long minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (long px : xs) {
        for (long py : ys) {
            const long dx = px - cx;
            const long dy = py - cy;
            long rx = cx + dx * Cos[quarter] - dy * Sin[quarter];
            const long ry = cy + dx * Sin[quarter] + dy * Cos[quarter];
            if (front)
                rx = frameWidth - rx;
            minX = first ? rx : std::min(minX, rx);
            maxX = first ? rx : std::max(maxX, rx);
            minY = first ? ry : std::min(minY, ry);
            maxY = first ? ry : std::max(maxY, ry);
            first = false;
        }
    }
    return QRect(int(minX), int(minY), int(maxX - minX), int(maxY - minY));
}

} // namespace CameraFocusArea
