#pragma once

#include <QImage>
#include <QStringList>

// Small scenes with every graphic kind (drawn, turned, erased, at half opacity), painted as the
// painted surface paints them, on a white 200 x 120 canvas. The paint test counts their pixels;
// board_gallery writes them as PNGs for a person to look at.
namespace GraphicGallery {

QStringList names();
QImage render(const QString &name);
// The scene painted at scale, only inside clip (device pixels), as the surface repaints a part
// of the page: the graphics asked to paint what reaches the clip.
QImage render(const QString &name, double scale, const QRect &clip);

constexpr quint32 kBlack = 0xFF000000u;
constexpr quint32 kRed = 0xFFED1C24u;
constexpr quint32 kGreen = 0xFF22B14Cu;
constexpr quint32 kBlue = 0xFF3F48CCu;

} // namespace GraphicGallery
