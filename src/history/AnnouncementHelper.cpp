#include "history/AnnouncementHelper.h"

#include "core/DbSession.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/link/FtpHostWorker.h"
#include "history/ContentKey.h"
#include "history/HistoryDBModel.h"
#include "history/LogItem.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

const QString titleKey = QStringLiteral("title");
const QString contentKey = QStringLiteral("content");

} // namespace

AnnouncementHelper::AnnouncementHelper(const QString &subFolder) : m_subFolder(subFolder) {}

void AnnouncementHelper::setRoot(const QString &root)
{
    m_root = root;
    m_storeFolder = QDir::cleanPath(root) + QDir::separator() + m_subFolder;
}

void AnnouncementHelper::bindHost(FtpHostWorker *host, const QString &clientRoot, int logType)
{
    m_host = host;
    m_clientRoot = clientRoot;
    m_logType = logType;
}

bool AnnouncementHelper::save(HistoryDBModel &row, const QString &title, const QString &content)
{
    QJsonObject object;
    object.insert(titleKey, title);
    object.insert(contentKey, content);
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    unsigned char md5[16];
    unsigned char sha256[32];
    const QString name = ContentKey::of(bytes, md5, sha256);
    if (name.isEmpty() || !isReady())
        return false;
    row.setContent(name);

    QDir().mkpath(m_storeFolder);
    const QDir store(m_storeFolder);
    QDir parent(store);
    parent.cdUp();
    DownloadResumeRecord place(parent.absolutePath(), store.dirName(), name);
    // Written whole or not at all, so an existing file of the key is this announcement.
    if (!QFile::exists(place.dataPath())) {
        QSaveFile file(place.dataPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            qWarning() << "announcement write failed";
            return false;
        }
    }
    if (QFile::exists(place.metaPath()))
        return true;
    // A complete sidecar, so that the file host serves the file to seats.
    place.setHashes(md5, sha256);
    place.totalSize = place.offset = static_cast<quint64>(bytes.size());
    if (!place.save()) {
        qWarning() << "sidecar write failed" << place.metaPath();
        return false;
    }
    return true;
}

bool AnnouncementHelper::read(const HistoryDBModel &row, QString &title, QString &content) const
{
    const QString key = ContentKey::checked(row.content(), "announcement read");
    if (key.isEmpty() || !isReady())
        return false;
    QFile file(QDir::cleanPath(m_storeFolder + QDir::separator() + key));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    if (!object.contains(titleKey) || !object.contains(contentKey))
        return false;
    title = object.value(titleKey).toString();
    content = object.value(contentKey).toString();
    return true;
}

bool AnnouncementHelper::readFile(const QString &path, QString &title, QString &content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return true;
    const QJsonObject object = document.object();
    if (object.contains(titleKey))
        title = object.value(titleKey).toString();
    else
        title.clear();
    if (object.contains(contentKey))
        content = object.value(contentKey).toString();
    else
        content.clear();
    return true;
}

bool AnnouncementHelper::keyInUse(bool central, const QString &key, bool *inUse)
{
    if (!m_db.open()) {
        qWarning() << "announcement open failed" << m_db.lastError().text();
        return false;
    }
    bool ok = false;
    {
        DbSession session(m_db);
        session.setOpenClose(false);
        QSqlQuery query(m_db);
        ok = session.search(query, LogItem().tableName(), {QStringLiteral("id")},
                            QStringLiteral(" and isDeleted = false and fileExist =true and  fileName = :announcementKey"
                                           " and logType= :logType and cooperation= :cooperation "),
                            {{QStringLiteral(":announcementKey"), key},
                             {QStringLiteral(":logType"), m_logType},
                             {QStringLiteral(":cooperation"), !central}});
        *inUse = ok && query.next();
    }
    m_db.close();
    return ok;
}

bool AnnouncementHelper::waitForTransfers(const HostFileContext::Entry &entry)
{
    // Counted in steps rather than timed, so that a busy machine does not cut the wait short.
    const int steps = m_transferWaitBound / m_transferWaitStep;
    for (int step = 0; entry->users.load() > 0; ++step) {
        if (step >= steps)
            return false;
        if (m_waitStep)
            m_waitStep();
        else
            QThread::msleep(static_cast<unsigned long>(m_transferWaitStep));
    }
    return true;
}

bool AnnouncementHelper::removeIfUnused(bool central, const QString &key)
{
    const QString name = ContentKey::checked(key, "announcement remove");
    if (name.isEmpty())
        return false;
    bool inUse = true;
    // A failed lookup keeps the file: it may still be named by an entry.
    if (!keyInUse(central, name, &inUse) || inUse)
        return false;

    DownloadResumeRecord place(central ? m_root : m_clientRoot, m_subFolder, name);
    const QString path = place.dataPath();
    HostFileContext::Entry entry;
    const bool claimed = central && m_host && m_host->acquireFile(path, entry);
    if (claimed && !waitForTransfers(entry)) {
        // Still being sent: the next clean-up of this key removes it.
        m_host->releaseFile(path);
        qWarning() << "announcement file busy, kept";
        return false;
    }
    if (QFile::exists(path))
        QFile::remove(path);
    if (QFile::exists(place.metaPath()))
        QFile::remove(place.metaPath());
    if (claimed)
        m_host->releaseFile(path);
    return true;
}
