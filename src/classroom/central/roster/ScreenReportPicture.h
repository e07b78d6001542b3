#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// A seat's screen report as the central shows it on the seat's tile: a JPEG whose layout is read
// before anything is decoded. Only the form the seats write is taken: a baseline picture in one
// scan, no larger than any seat's screen. The rest is refused undecoded: a header of a few hundred
// bytes can claim gigabytes of pixels, and a progressive file of a few megabytes can hold tens of
// thousands of scans, each of which walks every block of the picture. An accepted picture is
// decoded straight at the size it is shown at, never whole, and the decode gives up when its
// caller says so.
namespace ScreenReportPicture {

// Larger than any screen a seat reports, on either side.
constexpr int MaxSide = 8192;
// Far above a quality-10 JPEG of the largest screen; what is read of a report file.
constexpr qint64 MaxBytes = 8 * 1024 * 1024;
// Segments before the scan. A seat writes one application segment (JFIF) and six tables (two
// quantisation, four Huffman), each in a segment of its own; a camera adds a few application
// segments (Exif, XMP, a colour profile) and no encoder writes a table twice. The JPEG reader keeps
// comments and some application segments in a list and its time grows with the square of their
// count: 40 000 empty comments, 160 KB, cost it about two seconds.
// Application segments and comments together:
constexpr int MaxAppSegments = 8;
// Quantisation and Huffman tables and the restart interval together:
constexpr int MaxTableSegments = 16;

// Asked as the decoder reads on; false ends the decode (the picture is then refused).
using KeepGoing = std::function<bool()>;

// The picture's size when its markers, walked to the end without decoding, are those of a seat's
// report: start of image, tables and application segments (at most MaxTableSegments and
// MaxAppSegments), one baseline frame of 1 or 3 components each 1..MaxSide, a single scan of all of
// them, its data (restart markers allowed) and the end of image. Invalid otherwise.
QSize headerSize(const QByteArray &bytes);
// The same for a report file (invalid when it is larger than MaxBytes).
QSize headerSize(const QString &path);

// The picture scaled into `bound` (keeping its shape; a bound that is not valid means a small tile).
// Null, with `why` set, when the layout is refused, the data does not decode or `keepGoing` (when
// given) said stop.
QImage decode(const QByteArray &bytes, const QSize &bound, QString *why = nullptr, const KeepGoing &keepGoing = {});

// The report file's bytes (at most MaxBytes; empty when it cannot be read or is larger).
QByteArray readFile(const QString &path);

} // namespace ScreenReportPicture
