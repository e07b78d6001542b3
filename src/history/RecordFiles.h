#pragma once

#include <QString>

class RecordDetailReader;

// Where the records pages find the files their entries name. A stored name is used only when it is
// a plain file name: a name that climbs out of its folder never reaches the file system.
namespace RecordFiles {

bool isPlainName(const QString &name);
// The cleaned path of the name in the folder; empty for a name that is not plain.
QString pathIn(const QString &folder, const QString &name);

// The seat's picture folders under the received-file folder, by entry type.
QString seatKindFolder(int logType);

// The picture of the entry that the reader's argument part names, in the folder; empty when the
// entry has none.
QString entryPicture(RecordDetailReader &reader, const QString &folder);

} // namespace RecordFiles
