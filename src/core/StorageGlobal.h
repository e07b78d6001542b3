#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class BaseDBModel;

// The data root, its folders, the settings file path and the database handle of the process.
class StorageGlobal
{
public:
    // The folders on the receiving (seat) side.
    class ReceiveContent
    {
    public:
        explicit ReceiveContent(StorageGlobal *storage) : m_storage(storage) {}
        QString receiveContentDir() const;
        QString fileReceiveDir() const;
        QString ftpClientDir() const;
        QString screenReportDir() const;

    private:
        StorageGlobal *m_storage;
        QString m_key = QStringLiteral("FileReceiveContent");
    };

    // The folders on the collecting (central) side.
    class CollectContent
    {
    public:
        explicit CollectContent(StorageGlobal *storage) : m_storage(storage) {}
        QString collectContentDir() const;
        QString cameraPhotoDir() const;
        QString lastSaveDir() const;
        QString activityPicturesDir() const;
        QString activityTemplatesDir() const;
        QString fileCollectionDir() const;
        QString ftpServerDir() const;

    private:
        StorageGlobal *m_storage;
        QString m_collectKey = QStringLiteral("FileCollectContent");
        QString m_cameraKey = QStringLiteral("CameraPhotoContent");
    };

    static StorageGlobal &instance();

    StorageGlobal() = default;
    virtual ~StorageGlobal();
    StorageGlobal(const StorageGlobal &) = delete;
    StorageGlobal &operator=(const StorageGlobal &) = delete;

    // Chooses the data root, opens the database and creates or extends one table per prototype.
    // Later calls do nothing.
    void open(const QString &dataFolderName, const QList<BaseDBModel *> &prototypes, bool useApplicationDir);
    bool initRoot(const QString &dataFolderName, bool useApplicationDir);

    QString dataRoot() const;
    QString configFilePath() const;
    QString storageValue(const QString &key, const QString &fallback) const;
    QSqlDatabase database() const;
    QString databasePath() const;

    ReceiveContent *receiveContent();
    CollectContent *collectContent();

    // A sub-folder of the data catalog, created when missing.
    QString catalogDir(const QString &name) const;
    // A user folder (key of the section Storage, default data root + key); not created here.
    QString userDir(const QString &key);

private:
    QString baseFolder(bool useApplicationDir) const;

    mutable QMutex m_mutex;
    QString m_dataRoot;
    QString m_settingsFileName = QStringLiteral("config.ini");
    QMap<QString, QString> m_storageCache;
    QString m_storageSection = QStringLiteral("Storage");
    QString m_catalogKey = QStringLiteral("DataCatalog");
    QSqlDatabase m_database;
    std::unique_ptr<ReceiveContent> m_receive;
    std::unique_ptr<CollectContent> m_collect;
};
