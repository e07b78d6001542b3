#pragma once

#include <QString>

// Names of received files on this seat. A name the central sent is only text to show: before it
// names a file here it becomes a plain leaf name, and saved names are checked to stay inside the
// folder they are saved to.
namespace ReceivedFileName {

// Longest saved name in UTF-8 bytes; leaves room for a copy mark within the file system's 255.
constexpr int MaxLeafBytes = 230;

// The text after the last '/' or '\', without control characters and the characters that no
// file name may hold (< > : " / \ | ? *), shortened to MaxLeafBytes. When nothing usable is left
// (empty, "." or "..") the fallback is returned.
QString safeLeaf(const QString &received, const QString &fallback);

// Whether the text is already such a leaf name (what safeLeaf returns for itself).
bool isSafeLeaf(const QString &name);

// The base name (everything before the last '.') and the extension ("." + the last suffix, or
// empty when there is none).
void split(const QString &leaf, QString *baseName, QString *ext);

// "_Copy%1_" with the copy number.
QString copyMark(int n);

// The file `leaf` in `folder`, or empty when the leaf is not a safe leaf name or the joined path
// would not lie directly inside the folder.
QString joinInside(const QString &folder, const QString &leaf);

} // namespace ReceivedFileName
