#pragma once

// The frame counter the share tests draw into the central's screen and read back from what a
// seat shows: two rows of 16 square cells near the top-left corner, the counter's bits (most
// significant first, white = 1) over their complement, so that a torn or half-repaired picture
// reads as unreadable rather than as a wrong number. Cells are placed by fractions of the picture,
// so a scaled copy reads the same.

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdint>

namespace ShareCounter {

constexpr int Bits = 16;
// Cell side and margin as fractions of the picture's width.
constexpr double CellFraction = 1.0 / 32;

inline int cell(int width) { return qMax(8, int(width * CellFraction)); }

// Where cell (row, bit) sits, as the centre of its square in picture coordinates.
inline QPointF centre(int width, int height, int row, int bit)
{
    Q_UNUSED(height)
    const double c = width * CellFraction;
    return QPointF(c * (1.0 + bit) + c / 2, c * (1.0 + row) + c / 2);
}

inline void draw(QPainter &painter, int width, int height, quint16 value)
{
    const double c = width * CellFraction;
    painter.fillRect(QRectF(c / 2, c / 2, c * (Bits + 1), c * 3), Qt::darkGray);
    for (int row = 0; row < 2; ++row)
        for (int bit = 0; bit < Bits; ++bit) {
            const bool one = ((value >> (Bits - 1 - bit)) & 1) != (row == 1);
            const QPointF at = centre(width, height, row, bit);
            painter.fillRect(QRectF(at.x() - c / 2, at.y() - c / 2, c, c), one ? Qt::white : Qt::black);
        }
}

// The counter, or -1 when the picture does not hold a readable one. luma(x, y) is 0..255.
template<typename Luma>
int read(int width, int height, Luma luma)
{
    quint16 value = 0;
    for (int bit = 0; bit < Bits; ++bit) {
        const QPointF top = centre(width, height, 0, bit);
        const QPointF bottom = centre(width, height, 1, bit);
        const int a = luma(int(top.x()), int(top.y()));
        const int b = luma(int(bottom.x()), int(bottom.y()));
        // Clearly white over clearly black, or the other way round.
        if (a > 170 && b < 85)
            value = quint16(value << 1 | 1);
        else if (a < 85 && b > 170)
            value = quint16(value << 1);
        else
            return -1;
    }
    return value;
}

inline int readImage(const QImage &image)
{
    if (image.isNull())
        return -1;
    return read(image.width(), image.height(), [&image](int x, int y) { return qGray(image.pixel(x, y)); });
}

// A packed I420 picture's Y plane.
inline int readI420(int width, int height, const uint8_t *y)
{
    if (!y || width <= 0 || height <= 0)
        return -1;
    return read(width, height, [width, y](int px, int py) { return int(y[py * width + px]); });
}

} // namespace ShareCounter
