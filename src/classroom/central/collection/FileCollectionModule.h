#pragma once

#include "files/link/UploadEvent.h"

#include <QEventLoop>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>

#include <functional>
#include <map>
#include <memory>
#include <set>

class CentralSeat_VModel;
class FileCollection_VModel;
class FtpHostWorker;
class IFileCollectionPage;

// Turns the file host's reports of seats' uploads into rows of the FileCollection table while a
// session runs: a row when an upload step starts, its final state when it ends, and live progress
// on the collected-files page while the page is shown.
class FileCollectionModule : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int status READ status NOTIFY statusChanged)
public:
    // How long stop() lets running uploads report their end before it gives up on them.
    static constexpr int StopWaitMs = 5000;

    explicit FileCollectionModule(FtpHostWorker *host, QObject *parent = nullptr);
    ~FileCollectionModule() override;

    int status() const { return m_status; }
    FtpHostWorker *host() const { return m_host; }

    void addSeat(CentralSeat_VModel *seat);
    void configure(bool allowUpload, qint64 identity, qint64 batch);
    // Ends collecting: every seat's upload ends, and the module waits (at most StopWaitMs) until
    // their final rows are written.
    void stop();
    void setPage(IFileCollectionPage *page);
    void removeUpload(const UploadEvent &key);
    // The uploads of the running session stored so far (its number counter).
    int collectedCount() const { return m_number; }
    qint64 identity() const { return m_identity; }

    // The store and the host clock; by default the process's database and the session writer's
    // clock. Tests pass their own.
    void setDatabase(const QSqlDatabase &db) { m_db = db; }
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

signals:
    void statusChanged();

public slots:
    void onUploadProgressed(uint uploadId, char status, qlonglong position);

private:
    using Key = std::tuple<qint64, int, int, QString>;
    static Key keyOf(const UploadEvent &e) { return std::make_tuple(e.identity, e.row, e.column, e.storedName); }

    void takeEvent(UploadEvent *event, quint32 signalled, qlonglong position);
    bool selectStored(FileCollection_VModel &row, const UploadEvent &event);
    void finish(quint32 uploadId, qint8 status, qlonglong position, bool takenNow);
    void setStatus(int status);
    qint64 now() const;
    QSqlDatabase database() const;

    FtpHostWorker *const m_host;
    IFileCollectionPage *m_page = nullptr;
    QEventLoop *m_stopLoop = nullptr;
    QMap<QPair<int, int>, CentralSeat_VModel *> m_seats;
    std::map<quint32, std::unique_ptr<UploadEvent>> m_pending;
    std::set<Key> m_uploads;
    QHash<quint32, FileCollection_VModel *> m_displayed; // rows owned by the page
    qint64 m_batch = 0;
    qint64 m_identity = 0;
    int m_number = 0;
    int m_status = 0;
    bool m_connected = false;
    QSqlDatabase m_db;
    bool m_ownDb = false;
    std::function<qint64()> m_clock;
};
