#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

// The whiteboard's database thread: it runs jobs one after another, in the order they were
// posted, on a connection of its own, so that saves, page shifts, deletions and loads of pages
// keep their order and never block the GUI thread.
class InkStoreWorker
{
public:
    using Job = std::function<void(QSqlDatabase &db)>;

    // connectOptions are the driver's options of the connection (for example a busy timeout).
    InkStoreWorker(QString databaseFile, QString connectOptions = QString());
    // Runs the jobs already posted, then ends the thread (bounded wait).
    ~InkStoreWorker();
    InkStoreWorker(const InkStoreWorker &) = delete;
    InkStoreWorker &operator=(const InkStoreWorker &) = delete;

    static QString connectionName() { return QStringLiteral("inkOperationStore"); }

    // The job gets the open connection, or a closed one when it does not open.
    void post(Job job);
    // Blocks until every job posted before has run; false when that took longer than timeoutMs.
    bool drain(int timeoutMs);

private:
    void runJob(const Job &job);

    QString m_databaseFile;
    QString m_connectOptions;
    QThread m_thread;
    // Lives on m_thread; jobs are queued calls into its event loop.
    std::unique_ptr<QObject> m_context;
    // Touched only on m_thread.
    QSqlDatabase m_db;
    bool m_opened = false;
};
