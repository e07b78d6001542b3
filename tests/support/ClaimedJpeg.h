#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

// Small JPEGs for tests of what a picture's header claims: a real picture of a few pixels, and the
// same bytes with the size in its frame header rewritten (a header of a couple of kilobytes can
// claim any size; a decoder fills what the data lacks); and pictures in forms a seat never writes.
namespace ClaimedJpeg {

// Written as a seat writes its report (baseline, quality 10), or progressive. A noisy picture
// keeps its size in JPEG: a decoder reads it in many pieces.
inline QByteArray picture(int width = 32, int height = 24, bool progressive = false, bool noisy = false,
                          QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(QColor(40, 120, 200));
    if (noisy) {
        QRandomGenerator random(7);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, random.generate() | 0xFF000000u);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(10);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// The picture's bytes with its frame header (marker FF `frame`: C0 baseline, C2 progressive)
// claiming width x height; empty when there is no such header.
inline QByteArray claiming(int width, int height, QByteArray bytes = picture(), char frame = char(0xC0))
{
    const int at = bytes.indexOf(QByteArray("\xFF", 1) + frame);
    if (at < 0 || at + 9 > bytes.size())
        return QByteArray();
    // Marker, length (2), precision (1), height (2), width (2), big-endian.
    bytes[at + 5] = char(height >> 8);
    bytes[at + 6] = char(height & 0xFF);
    bytes[at + 7] = char(width >> 8);
    bytes[at + 8] = char(width & 0xFF);
    return bytes;
}

// Before the end of image: bytes that make `bytes` a picture of more scans.
inline QByteArray beforeTheEnd(QByteArray bytes, const QByteArray &more)
{
    if (!bytes.endsWith(QByteArray("\xFF\xD9", 2)))
        return QByteArray();
    return bytes.insert(bytes.size() - 2, more);
}

// A progressive picture with `scans` more scans of its first component, each a few bytes that end
// every block's band at once (one end-of-band run longer than the picture) and each of which a
// decoder walks over every block of the picture.
inline QByteArray scanBomb(int width, int height, int scans)
{
    // An AC table of one code, "0" for an end-of-band run of 2^14 + 14 more bits.
    QByteArray more("\xFF\xC4\x00\x14\x11\x01", 6);
    more.append(QByteArray(15, '\0'));
    more.append('\xE0');
    // One component (1) with tables 0/1, the band 1..63, first pass; its data: the code, 14 zero
    // bits and one bit of padding.
    const QByteArray scan("\xFF\xDA\x00\x08\x01\x01\x01\x01\x3F\x00\x00\x01", 12);
    for (int i = 0; i < scans; ++i)
        more.append(scan);
    return beforeTheEnd(picture(width, height, true), more);
}

// A segment of marker FF `marker` holding `body`.
inline QByteArray segment(char marker, const QByteArray &body = QByteArray())
{
    const int length = body.size() + 2;
    return QByteArray("\xFF", 1) + marker + char(length >> 8) + char(length & 0xFF) + body;
}

// Where the picture's first segment of marker FF `marker` starts, walking its segments up to the
// scan (table bytes may hold any pair); -1 when there is none.
inline int segmentAt(const QByteArray &bytes, char marker)
{
    for (int at = 2; at + 4 <= bytes.size() && uchar(bytes[at]) == 0xFF && bytes[at + 1] != char(0xDA);) {
        if (bytes[at + 1] == marker)
            return at;
        at += 2 + ((uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3]));
    }
    return -1;
}

// The picture's first segment of marker FF `marker`, whole; empty when there is none.
inline QByteArray segmentOf(const QByteArray &bytes, char marker)
{
    const int at = segmentAt(bytes, marker);
    return at < 0 ? QByteArray() : bytes.mid(at, 2 + ((uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3])));
}

// The picture with `count` copies of `more` (whole segments) before its frame header.
inline QByteArray withSegments(QByteArray bytes, const QByteArray &more, int count)
{
    const int at = segmentAt(bytes, char(0xC0));
    return at < 0 ? QByteArray() : bytes.insert(at, more.repeated(count));
}

// The baseline picture with its scan given twice.
inline QByteArray twoScans(const QByteArray &bytes = picture())
{
    const int at = bytes.indexOf(QByteArray("\xFF\xDA", 2));
    if (at < 0)
        return QByteArray();
    return beforeTheEnd(bytes, bytes.mid(at, bytes.size() - 2 - at));
}

} // namespace ClaimedJpeg
