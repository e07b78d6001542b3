#pragma once

#include <QString>

// Folder and name texts of a request are outside input: they are taken only as single plain
// path components, and a joined path is taken only when it stays inside its base folder.
namespace FileLinkPath {

// A plain component: not empty (unless allowEmpty), at most FileLink::MaxNameBytes UTF-8 bytes,
// not "." or "..", not "FileMeta", and without '/', '\\', ':', NUL or control characters.
bool isPlainComponent(const QString &text, bool allowEmpty);

// base/sub/name cleaned; empty when the result does not lie strictly inside base.
QString joinInside(const QString &base, const QString &sub, const QString &name);

// True when the cleaned path lies strictly inside the cleaned base folder.
bool isInside(const QString &base, const QString &path);

} // namespace FileLinkPath
