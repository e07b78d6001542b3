#pragma once

#include <QString>

namespace FileUrl {

// Drops a case-sensitive "file:///" prefix and decodes the percent escapes behind it. The remainder
// is a drive path ("C:/a") as written, and
// keeps its root slash otherwise ("file:///tmp/a" -> "/tmp/a"), so that local addresses work on
// every platform. Anything else comes back unchanged.
QString toLocalPath(const QString &text);

} // namespace FileUrl
