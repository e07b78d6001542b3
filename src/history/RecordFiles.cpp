#include "history/RecordFiles.h"

#include "history/LogGlobal.h"
#include "history/LogItem.h"
#include "history/RecordDetailReader.h"

#include <QDir>

namespace RecordFiles {

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString pathIn(const QString &folder, const QString &name)
{
    if (!isPlainName(name) || folder.isEmpty())
        return QString();
    return QDir::cleanPath(folder + QDir::separator() + name);
}

QString seatKindFolder(int logType)
{
    switch (logType) {
    case LogGlobal::Responder:
        return QStringLiteral("Responder");
    case LogGlobal::Vote:
        return QStringLiteral("Vote");
    case LogGlobal::TrueOrFalse:
        return QStringLiteral("TrueOrFalse");
    default:
        return QString();
    }
}

QString entryPicture(RecordDetailReader &reader, const QString &folder)
{
    LogItem entry;
    reader.one(entry, RecordDetailReader::byEntry());
    if (entry.fileName().isEmpty() || !entry.fileExist())
        return QString();
    return pathIn(folder, entry.fileName());
}

} // namespace RecordFiles
