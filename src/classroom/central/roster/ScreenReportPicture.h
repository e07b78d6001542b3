#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// A seat's screen report as the central shows it on the seat's tile: a JPEG whose header is read
// before anything is decoded. A picture larger than any seat's screen is refused (a header of a few
// hundred bytes can claim gigabytes of pixels), and an accepted one is decoded straight at the size
// it is shown at, never whole.
namespace ScreenReportPicture {

// Larger than any screen a seat reports, on either side.
constexpr int MaxSide = 8192;
// Far above a quality-10 JPEG of the largest screen; what is read of a report file.
constexpr qint64 MaxBytes = 8 * 1024 * 1024;

// The picture's size from its JPEG header; invalid when the header does not read as a JPEG or
// claims a side outside 1..MaxSide.
QSize headerSize(const QByteArray &bytes);
QSize headerSize(const QString &path);

// The picture scaled into `bound` (keeping its shape; a bound that is not valid means a small tile).
// Null, with `why` set, when the header is refused or the data does not decode.
QImage decode(const QByteArray &bytes, const QSize &bound, QString *why = nullptr);

// The report file's bytes (at most MaxBytes; empty when it cannot be read or is larger).
QByteArray readFile(const QString &path);

} // namespace ScreenReportPicture
