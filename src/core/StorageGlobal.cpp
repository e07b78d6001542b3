#include "core/StorageGlobal.h"

#include "core/BaseDBModel.h"
#include "core/DbTableHelper.h"
#include "core/SettingsFileGuard.h"
#include "core/UserFolders.h"
#include "platform/Drives.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSettings>
#include <QSqlError>
#include <QStandardPaths>

namespace {

QString joined(const QString &a, const QString &b)
{
    return QDir::cleanPath(a + QDir::separator() + b);
}

} // namespace

StorageGlobal &StorageGlobal::instance()
{
    static StorageGlobal storage;
    return storage;
}

StorageGlobal::~StorageGlobal() = default;

QString StorageGlobal::baseFolder(bool useApplicationDir) const
{
    if (useApplicationDir)
        return QCoreApplication::applicationDirPath();
    const QString fixed = Drives::firstFixedDriveAfterSystem();
    if (!fixed.isEmpty())
        return fixed;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool StorageGlobal::initRoot(const QString &dataFolderName, bool useApplicationDir)
{
    QMutexLocker lock(&m_mutex);
    if (!m_dataRoot.isEmpty())
        return false;
    const QString base = baseFolder(useApplicationDir);
    qDebug() << "defaultDir" << base;
    QDir dir(base);
    if (!dir.cd(dataFolderName)) {
        // mkpath rather than mkdir: a fresh account may not have its documents folder yet.
        const bool made = dir.mkpath(dataFolderName);
        qDebug() << "defaultDir mkOk" << made;
        const bool entered = dir.cd(dataFolderName);
        qDebug() << "defaultDir cdOk" << entered;
    }
    m_dataRoot = dir.absolutePath();

    // The settings file exists from the first start on, even before anything is stored in it.
    // It holds the remembered cloud login, so only its owner may read it; later saves keep the
    // file's permissions.
    QFile settingsFile(joined(m_dataRoot, m_settingsFileName));
    // A save that a crash cut short may have left its lock or its temporary file behind.
    SettingsFileGuard::tidy(settingsFile.fileName());
    if (!settingsFile.exists() && settingsFile.open(QIODevice::WriteOnly)) {
        settingsFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        settingsFile.close();
    }

    QSettings settings(joined(m_dataRoot, m_settingsFileName), QSettings::IniFormat);
    settings.beginGroup(m_storageSection);
    const QString fallback = QDir::cleanPath(m_dataRoot + QDir::separator() + m_catalogKey + QDir::separator());
    m_storageCache.insert(m_catalogKey, QDir::cleanPath(settings.value(m_catalogKey, fallback).toString()));
    settings.endGroup();
    return true;
}

void StorageGlobal::open(const QString &dataFolderName, const QList<BaseDBModel *> &prototypes, bool useApplicationDir)
{
    if (!initRoot(dataFolderName, useApplicationDir))
        return;
    const QString catalog = storageValue(m_catalogKey, QString());
    if (!QDir(catalog).exists())
        QDir().mkpath(QDir(catalog).absolutePath());

    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    m_database.setDatabaseName(databasePath());
    if (!m_database.open())
        qWarning() << "database open failed" << databasePath() << m_database.lastError().text();
    for (BaseDBModel *prototype : prototypes)
        DbTableHelper::syncTable(prototype->tableName(), prototype->metaObject(), m_database);
    m_database.close();
}

QString StorageGlobal::dataRoot() const
{
    QMutexLocker lock(&m_mutex);
    return m_dataRoot;
}

QString StorageGlobal::configFilePath() const
{
    QMutexLocker lock(&m_mutex);
    if (m_dataRoot.isEmpty())
        return QString();
    return joined(m_dataRoot, m_settingsFileName);
}

QString StorageGlobal::storageValue(const QString &key, const QString &fallback) const
{
    QMutexLocker lock(&m_mutex);
    return m_storageCache.value(key, fallback);
}

QSqlDatabase StorageGlobal::database() const
{
    return m_database;
}

QString StorageGlobal::databasePath() const
{
    return joined(storageValue(m_catalogKey, QString()), QStringLiteral("kestranel.db"));
}

StorageGlobal::ReceiveContent *StorageGlobal::receiveContent()
{
    QMutexLocker lock(&m_mutex);
    if (!m_receive)
        m_receive = std::make_unique<ReceiveContent>(this);
    return m_receive.get();
}

StorageGlobal::CollectContent *StorageGlobal::collectContent()
{
    QMutexLocker lock(&m_mutex);
    if (!m_collect)
        m_collect = std::make_unique<CollectContent>(this);
    return m_collect.get();
}

QString StorageGlobal::catalogDir(const QString &name) const
{
    const QString path = joined(storageValue(m_catalogKey, QString()), name);
    QDir dir(path);
    if (!dir.exists())
        QDir().mkpath(dir.absolutePath());
    return dir.absolutePath();
}

QString StorageGlobal::userDir(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    auto cached = m_storageCache.constFind(key);
    if (cached != m_storageCache.cend())
        return cached.value();
    QSettings settings(joined(m_dataRoot, m_settingsFileName), QSettings::IniFormat);
    settings.beginGroup(m_storageSection);
    const QString fallback = QDir::cleanPath(m_dataRoot + QDir::separator() + key + QDir::separator());
    const QString value = QDir::cleanPath(settings.value(key, fallback).toString());
    settings.endGroup();
    m_storageCache.insert(key, value);
    return value;
}

QString StorageGlobal::ReceiveContent::receiveContentDir() const { return m_storage->userDir(m_key); }
QString StorageGlobal::ReceiveContent::fileReceiveDir() const { return m_storage->catalogDir(QStringLiteral("FileReceive")); }
QString StorageGlobal::ReceiveContent::ftpClientDir() const { return m_storage->catalogDir(QStringLiteral("FtpClient")); }
QString StorageGlobal::ReceiveContent::screenReportDir() const { return m_storage->catalogDir(QStringLiteral("ScreenReport")); }

QString StorageGlobal::CollectContent::collectContentDir() const { return m_storage->userDir(m_collectKey); }
QString StorageGlobal::CollectContent::cameraPhotoDir() const { return m_storage->userDir(m_cameraKey); }
QString StorageGlobal::CollectContent::lastSaveDir() const
{
    return UserFolders::existing(QStandardPaths::DesktopLocation);
}
QString StorageGlobal::CollectContent::activityPicturesDir() const { return m_storage->catalogDir(QStringLiteral("ActivityPictures")); }
QString StorageGlobal::CollectContent::activityTemplatesDir() const { return m_storage->catalogDir(QStringLiteral("ActivityTemplates")); }
QString StorageGlobal::CollectContent::fileCollectionDir() const { return m_storage->catalogDir(QStringLiteral("FileCollection")); }
QString StorageGlobal::CollectContent::ftpServerDir() const { return m_storage->catalogDir(QStringLiteral("FtpServer")); }
