#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// Small JPEGs for tests of what a picture's header claims: a real picture of a few pixels, and the
// same bytes with the size in its frame header rewritten (a header of a couple of kilobytes can
// claim any size; a decoder fills what the data lacks).
namespace ClaimedJpeg {

inline QByteArray picture(int width = 32, int height = 24)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 10);
    return bytes;
}

// The picture's bytes with its baseline frame header (marker FF C0) claiming width x height; empty
// when there is no such header.
inline QByteArray claiming(int width, int height, QByteArray bytes = picture())
{
    const int at = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (at < 0 || at + 9 > bytes.size())
        return QByteArray();
    // Marker, length (2), precision (1), height (2), width (2), big-endian.
    bytes[at + 5] = char(height >> 8);
    bytes[at + 6] = char(height & 0xFF);
    bytes[at + 7] = char(width >> 8);
    bytes[at + 8] = char(width & 0xFF);
    return bytes;
}

} // namespace ClaimedJpeg
