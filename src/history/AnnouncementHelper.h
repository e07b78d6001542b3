#pragma once

#include <QSqlDatabase>
#include <QString>

class HistoryDBModel;
class IFileHostClaim;

// The announcement files: compact JSON {"title", "content"} named by its content key, with a
// complete side file so that the file host offers it to seats unchanged.
class AnnouncementHelper
{
public:
    explicit AnnouncementHelper(const QString &subFolder);
    virtual ~AnnouncementHelper() = default;

    void setDatabase(const QSqlDatabase &db) { m_db = db; }
    void setRoot(const QString &root);
    bool isReady() const { return !m_storeFolder.isEmpty(); }
    // The file host is none on a seat.
    void bindHost(IFileHostClaim *host, const QString &clientRoot, int logType);
    // How long a removal waits for running transfers of the file before it keeps the file.
    void setTransferWaitBound(int msecs) { m_transferWaitBound = msecs; }

    QString storeFolder() const { return m_storeFolder; }

    // Writes the file unless one of that key exists and sets the row's content to the key; false when
    // the file could not be written.
    bool save(HistoryDBModel &row, const QString &title, const QString &content);
    bool read(const HistoryDBModel &row, QString &title, QString &content) const;
    static bool readFile(const QString &path, QString &title, QString &content);
    // Removes the key's file and side file unless a history entry of the role still names it or a
    // transfer still holds it; true when the file was removed.
    bool removeIfUnused(bool central, const QString &key);

private:
    bool keyInUse(bool central, const QString &key, bool *inUse);
    bool waitForTransfers(const QString &path);

    QSqlDatabase m_db;
    QString m_root;
    IFileHostClaim *m_host = nullptr;
    QString m_clientRoot;
    QString m_subFolder;
    int m_logType = 0;
    QString m_storeFolder;
    int m_transferWaitBound = 2000;
    int m_transferWaitStep = 10;
};
