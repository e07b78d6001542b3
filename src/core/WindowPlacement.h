#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the windows a feature opens one per item (the teacher's monitor windows) go on the screen,
// so that a new one does not hide the ones already open and none leaves the screen.
namespace WindowPlacement {

// The offset from one cascaded window to the next: more than a caption strip, so that the caption
// of every window under a newer one stays in sight.
constexpr int CascadeStep = 40;

// The geometry of a new window beside the open ones on the area (a screen's available geometry):
// the first free place in reading order among the area's top-left corner and the places right of
// and below each open window, the size shrunk from preferred down to at most minimum to fit there;
// when no place is free, cascaded from the area's top-left corner, one step further for each open
// window, at the preferred size. The window always lies inside the area, as far as it fits.
QRect place(const QRect &area, const QSize &preferred, const QSize &minimum, const QList<QRect> &open);

// The position that keeps the window inside the area: moved back in by the part that is outside; a
// window larger than the area keeps its top-left corner in it, so its caption and tools stay in sight.
QPoint keepInside(const QRect &area, const QRect &window);

} // namespace WindowPlacement
