#pragma once

#include "files/link/HostFileContext.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

class FtpHostWorker;
class HistoryDBModel;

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
    void bindHost(FtpHostWorker *host, const QString &clientRoot, int logType);
    // How long a removal waits for running transfers of the file before it keeps the file.
    void setTransferWaitBound(int msecs) { m_transferWaitBound = msecs; }
    // One step of that wait (10 ms by default); tests step it themselves.
    void setWaitStep(std::function<void()> step) { m_waitStep = std::move(step); }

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
    bool waitForTransfers(const HostFileContext::Entry &entry);

    QSqlDatabase m_db;
    QString m_root;
    FtpHostWorker *m_host = nullptr;
    QString m_clientRoot;
    QString m_subFolder;
    int m_logType = 0;
    QString m_storeFolder;
    int m_transferWaitBound = 2000;
    int m_transferWaitStep = 10;
    std::function<void()> m_waitStep;
};
