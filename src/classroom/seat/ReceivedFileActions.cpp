#include "classroom/seat/ReceivedFileActions.h"

#include "classroom/seat/FileReceiveTable.h"
#include "classroom/seat/FileReceive_VModel.h"
#include "classroom/seat/ReceivedFileName.h"
#include "core/FileUrl.h"
#include "core/Notice_Floating.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString MetaFolder = QStringLiteral("FileMeta");
const QString ShareTitle = QStringLiteral("分享文件");

bool isLowerHex(const QString &text, int length)
{
    if (text.size() != length)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// A file that is gone counts as removed.
bool removeFile(const QString &path)
{
    return QFile::remove(path) || !QFileInfo::exists(path);
}

} // namespace

void ReceivedFileActions::setFolders(const QString &receiveDir, const QString &contentDir)
{
    m_receiveDir = receiveDir;
    m_contentDir = contentDir;
}

void ReceivedFileActions::setDesktop(std::function<bool(const QUrl &)> openUrl,
                                     std::function<void(const QString &, const QString &)> share)
{
    m_openUrl = std::move(openUrl);
    m_share = std::move(share);
}

void ReceivedFileActions::setRowChanged(std::function<void(const FileReceive_VModel *)> rowChanged)
{
    m_rowChanged = std::move(rowChanged);
}

void ReceivedFileActions::changed(const FileReceive_VModel &row) const
{
    if (m_rowChanged)
        m_rowChanged(&row);
}

// ---- paths ----

QString ReceivedFileActions::dataPath(const FileReceiveDBModel &row) const
{
    if (m_receiveDir.isEmpty() || !isLowerHex(row.md5Hex(), 32) || !isLowerHex(row.sha256Hex(), 64))
        return QString();
    return QDir::cleanPath(m_receiveDir + QLatin1Char('/') + QLatin1String(DefaultFolder) + QLatin1Char('/')
                           + row.md5Hex() + row.sha256Hex());
}

QString ReceivedFileActions::metaPath(const FileReceiveDBModel &row) const
{
    const QString data = dataPath(row);
    if (data.isEmpty())
        return QString();
    const QFileInfo info(data);
    return info.path() + QLatin1Char('/') + MetaFolder + QLatin1Char('/') + info.fileName();
}

QString ReceivedFileActions::savedPath(const FileReceiveDBModel &row) const
{
    return ReceivedFileName::joinInside(m_contentDir, row.savedName());
}

// ---- saving, opening, sharing ----

bool ReceivedFileActions::saveFresh(FileReceive_VModel &row)
{
    // The received name is only text: the copy gets a plain leaf name inside the receive folder.
    const QString leaf = ReceivedFileName::safeLeaf(row.receivedName(), row.md5Hex() + row.sha256Hex());
    QString base;
    QString ext;
    ReceivedFileName::split(leaf, &base, &ext);
    QString copy;
    QString target = ReceivedFileName::joinInside(m_contentDir, base + ext);
    for (int n = 1; !target.isEmpty() && QFileInfo::exists(target); ++n) {
        copy = ReceivedFileName::copyMark(n);
        target = ReceivedFileName::joinInside(m_contentDir, base + copy + ext);
    }
    const QString source = dataPath(row);
    qDebug() << "savedName" << base + copy + ext;
    if (target.isEmpty() || source.isEmpty()) {
        qWarning() << "FileReceive no place to save" << row.id();
        return false;
    }
    QDir().mkpath(m_contentDir);
    const bool copied = QFile::copy(source, target);
    qDebug() << "save" << source << target << copied;
    tellSaved(copied, target);
    if (!copied)
        return false;
    row.setSaved(true);
    row.setSavedBaseName(base);
    row.setSavedCopy(copy);
    row.setSavedExt(ext);
    row.searchName = row.savedName();
    m_table.storeColumns(row, {});
    return true;
}

void ReceivedFileActions::unsave(FileReceive_VModel &row)
{
    row.searchName = row.receivedName();
    row.setSaved(false);
    row.setSavedBaseName(QString());
    row.setSavedCopy(QString());
    row.setSavedExt(QString());
    changed(row);
    m_table.storeColumns(row, {});
}

void ReceivedFileActions::saveOrOpen(FileReceive_VModel &row)
{
    if (!row.isComplete())
        return;
    if (!row.saved()) {
        if (saveFresh(row))
            changed(row);
        return;
    }
    const QString copy = savedPath(row);
    if (!copy.isEmpty() && QFileInfo::exists(copy)) {
        if (m_openUrl)
            m_openUrl(QUrl::fromLocalFile(copy));
        return;
    }
    unsave(row);
}

bool ReceivedFileActions::reSave(FileReceive_VModel &row)
{
    if (!row.isComplete())
        return false;
    if (!row.saved()) {
        const bool saved = saveFresh(row);
        if (saved)
            changed(row);
        return saved;
    }
    const QString target = savedPath(row);
    const QString source = dataPath(row);
    if (target.isEmpty() || source.isEmpty())
        return false;
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    QDir().mkpath(m_contentDir);
    if (QFile::copy(source, target)) {
        tellSaved(true, target);
        return true;
    }
    // The old copy is gone and no new one was made: the row no longer says saved.
    qWarning() << "FileReceive re-save failed" << target;
    tellSaved(false, target);
    unsave(row);
    return false;
}

void ReceivedFileActions::saveAs(const FileReceive_VModel &row, const QString &path)
{
    if (!row.isComplete())
        return;
    const QString target = FileUrl::toLocalPath(path);
    const QString source = dataPath(row);
    if (target.isEmpty() || source.isEmpty())
        return;
    // An existing file is not overwritten.
    const bool copied = QFile::copy(source, target);
    qDebug() << "saveAs" << source << target << copied;
    tellSaved(copied, target);
}

void ReceivedFileActions::tellSaved(bool saved, const QString &path) const
{
    if (!m_notice)
        return;
    const QString shown = QDir::toNativeSeparators(path);
    if (saved)
        m_notice->notice(QStringLiteral("已保存"), QStringLiteral("文件已保存到 %1").arg(shown), Notice_Floating::Success,
                         6000);
    else
        m_notice->notice(QStringLiteral("保存失败"),
                         QStringLiteral("无法保存到 %1：文件已存在或目录不可写").arg(shown), Notice_Floating::Error, 6000);
}

void ReceivedFileActions::share(const FileReceive_VModel &row)
{
    if (!row.isComplete() || !row.saved())
        return;
    const QString copy = savedPath(row);
    if (copy.isEmpty() || !QFileInfo::exists(copy))
        return;
    if (m_share)
        m_share(copy, ShareTitle);
}

// ---- deleting ----

bool ReceivedFileActions::deleteFiles(FileReceive_VModel &row, bool keepData)
{
    if (!keepData) {
        const QString data = dataPath(row);
        if (!data.isEmpty() && !removeFile(data))
            return false;
        if (!data.isEmpty())
            removeFile(metaPath(row));
    }
    if (row.saved()) {
        const QString copy = savedPath(row);
        if (!copy.isEmpty())
            QFile::remove(copy);
    }
    row.setIsDeleted(true);
    m_table.storeColumns(row, {QStringLiteral("isDeleted")});
    return true;
}

ReceivedFileActions::DeleteEntry ReceivedFileActions::deleteEntry(const FileReceive_VModel &row) const
{
    DeleteEntry entry;
    entry.id = row.id();
    entry.inRound = row.showProgress();
    if (row.saved())
        entry.savedPath = savedPath(row);
    return entry;
}

void ReceivedFileActions::prepareDelete(QList<DeleteEntry> entries)
{
    m_deleteEntries = std::move(entries);
    {
        QMutexLocker lock(&m_deletedMutex);
        m_deletedIds.clear();
    }
    m_stopDelete = false;
}

void ReceivedFileActions::runDelete()
{
    FileReceiveTable::DeleteMarks marks(m_table.databasePath());
    if (!marks.isOpen())
        return;
    int deleted = 0;
    for (const DeleteEntry &entry : qAsConst(m_deleteEntries)) {
        if (m_stopDelete || entry.inRound)
            break;
        if (!entry.dataPath.isEmpty() && !removeFile(entry.dataPath)) {
            qWarning() << "FileReceive data not removed" << entry.dataPath;
            break;
        }
        if (!entry.metaPath.isEmpty())
            removeFile(entry.metaPath);
        if (!entry.savedPath.isEmpty())
            QFile::remove(entry.savedPath);
        if (!marks.mark(entry.id))
            break;
        {
            QMutexLocker lock(&m_deletedMutex);
            m_deletedIds << entry.id;
        }
        ++deleted;
        if (m_deleteStepHook)
            m_deleteStepHook(deleted);
    }
    if (!marks.commit()) {
        QMutexLocker lock(&m_deletedMutex);
        m_deletedIds.clear();
    }
}

QList<qlonglong> ReceivedFileActions::takeDeleted()
{
    QList<qlonglong> ids;
    {
        QMutexLocker lock(&m_deletedMutex);
        ids.swap(m_deletedIds);
    }
    m_deleteEntries.clear();
    return ids;
}
