#pragma once

#include <QRect>

// The arithmetic of a camera's focus point, the same at the teacher's window and at the seat's own
// preview: a press on a picture shown scaled into a view becomes a square of a tenth of the
// picture's longer side around the pressed camera pixel, and that square is turned into the
// camera's own orientation before the camera is asked to focus on it.
namespace CameraFocusArea {

constexpr int Divisor = 10;

// The square around the press (x, y) on a view of viewWidth x viewHeight that shows a picture of
// frameWidth x frameHeight scaled to fit; an empty rectangle without a picture or a view.
QRect fromView(double x, double y, double viewWidth, double viewHeight, int frameWidth, int frameHeight);

// The area in the camera's own pixels: the picture is shown turned by rotationDegrees (a multiple of
// 90; others are taken as the nearest multiple) and, for a front camera, mirrored left to right.
// The area's corners are turned back about the picture's centre and mirrored back across the
// picture's width; the result is their bounding box.
QRect toCamera(const QRect &area, int frameWidth, int frameHeight, int rotationDegrees, bool front);

} // namespace CameraFocusArea
