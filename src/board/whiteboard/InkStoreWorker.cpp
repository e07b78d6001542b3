#include "board/whiteboard/InkStoreWorker.h"

#include "board/whiteboard/InkCanvasStore.h"

#include <QDebug>
#include <QSemaphore>
#include <QSqlError>

namespace {
constexpr int kStopWaitMs = 30000;
}

InkStoreWorker::InkStoreWorker(QString databaseFile, QString connectOptions)
    : m_databaseFile(std::move(databaseFile)), m_connectOptions(std::move(connectOptions))
{
    m_thread.setObjectName(QStringLiteral("InkStore"));
    m_context = std::make_unique<QObject>();
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

InkStoreWorker::~InkStoreWorker()
{
    // Saves already posted must reach the disk: the last job closes the connection and ends the loop.
    QMetaObject::invokeMethod(m_context.get(), [this] {
        if (m_opened) {
            m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName());
        }
        QThread::currentThread()->quit();
    }, Qt::QueuedConnection);
    if (!m_thread.wait(kStopWaitMs))
        qWarning() << "Whiteboard: the ink store thread did not end in" << kStopWaitMs << "ms";
    m_context.reset();
}

void InkStoreWorker::post(Job job)
{
    QMetaObject::invokeMethod(m_context.get(), [this, job = std::move(job)] { runJob(job); }, Qt::QueuedConnection);
}

bool InkStoreWorker::drain(int timeoutMs)
{
    auto done = std::make_shared<QSemaphore>();
    post([done](QSqlDatabase &) { done->release(); });
    return done->tryAcquire(1, timeoutMs);
}

void InkStoreWorker::runJob(const Job &job)
{
    if (!m_opened) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
        m_db.setDatabaseName(m_databaseFile);
        m_db.setConnectOptions(m_connectOptions.isEmpty() ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")
                                                          : m_connectOptions);
        m_opened = true;
    }
    if (!m_db.isOpen()) {
        if (m_db.open())
            InkCanvasStore::ensureIndex(m_db);
        else
            qWarning() << "Whiteboard: ink store does not open" << m_db.lastError().text();
    }
    job(m_db);
}
