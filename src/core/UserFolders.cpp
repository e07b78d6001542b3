#include "core/UserFolders.h"

#include <QDir>
#include <QFileInfo>

QString UserFolders::existing(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::homePath();
}
