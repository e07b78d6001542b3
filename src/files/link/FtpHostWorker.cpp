#include "files/link/FtpHostWorker.h"

#include "files/link/ConcurrentHost.h"
#include "files/link/FileLinkConst.h"
#include "net/link/ISeatAddressBook.h"

#include <QDebug>
#include <QDir>

namespace {
// Stopping ends every connection first; each of those waits at most 10 s for its thread.
constexpr unsigned long StopWaitMs = 60000;
} // namespace

FtpHostWorker::FtpHostWorker(const QString &listenAddress, quint16 listenPort, const QString &publishedDir,
                             const QString &collectionDir, const QString &seatPattern, ISeatAddressBook *seats,
                             QObject *parent)
    : QThread(parent), m_listenAddress(listenAddress), m_listenPort(listenPort),
      m_publishedDir(QDir::cleanPath(QDir(publishedDir).absolutePath())),
      m_collectionDir(QDir::cleanPath(QDir(collectionDir).absolutePath())), m_seatPattern(seatPattern),
      m_seats(seats), m_clock(monotonicLinkClock())
{
    m_events.allocate(FileLink::EventRingCapacity);
}

FtpHostWorker::~FtpHostWorker()
{
    stopHost();
    m_events.clear();
}

void FtpHostWorker::startHost(int runNumber)
{
    if (m_running.load() || isRunning())
        return;
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        m_nextUploadId = 1;
    }
    m_port = 0;
    m_runNumber = runNumber;
    m_running = true;
    start(QThread::TimeCriticalPriority);
}

void FtpHostWorker::stopHost()
{
    if (!m_running.exchange(false))
        return;
    m_loop.wake();
    if (!wait(StopWaitMs))
        qWarning() << "ftp host stop timeout";
    else
        m_endMark.joined();
    m_port = 0;
}

void FtpHostWorker::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    HostChannelSetup setup;
    setup.publishedDir = m_publishedDir;
    setup.collectionDir = m_collectionDir;
    setup.seatPattern = m_seatPattern;
    setup.callback = this;
    setup.downloads = &m_downloads;
    setup.uploads = &m_uploads;
    setup.files = &m_files;
    setup.quota = &m_quota;
    setup.published = &m_published;
    setup.seats = m_seats;
    setup.framer = &m_framer;
    setup.verifier = &m_verifier;
    setup.clock = m_clock;

    auto server = std::make_unique<ConcurrentHost>();
    server->setLimits(m_connectionLimit, m_addressLimit);
    // In a session the linked seats' addresses come first; others only use the room left.
    if (m_seats)
        server->setPreferred(ISeatAddressBook::linkedSeatsFirst(m_seats));
    if (server->listenOn(m_listenAddress, m_listenPort, setup)) {
        m_port = server->boundPort();
        emit launched(m_runNumber, m_port.load());
    }
    // Connections come and go as events of this thread; with none the thread sleeps until the
    // stop wakes it.
    m_loop.run(m_running, [](int &) { return true; });
    server->stop();
    server.reset();
}

quint32 FtpHostWorker::uploadStarted(int row, int column, qint64 identity, const QString &requestedName,
                                     const QString &storedName, const QString &md5Hex, const QString &sha256Hex,
                                     quint8 status, quint64 startOffset, quint64 totalSize)
{
    std::lock_guard<std::mutex> lock(m_eventMutex);
    const quint32 id = m_nextUploadId;
    m_nextUploadId = m_nextUploadId == 0xFFFFFFFFu ? 1 : m_nextUploadId + 1;
    auto event = std::make_unique<UploadEvent>();
    event->uploadId = id;
    event->status = status;
    event->row = row;
    event->column = column;
    event->identity = identity;
    event->requestedName = requestedName;
    event->storedName = storedName;
    event->md5Hex = md5Hex;
    event->sha256Hex = sha256Hex;
    event->startOffset = startOffset;
    event->totalSize = totalSize;
    if (!m_events.push(event.get())) {
        qWarning() << "queue full" << "upload event" << id;
        return 0;
    }
    event.release();
    return id;
}

void FtpHostWorker::uploadProgress(quint32 uploadId, quint8 status, qint64 position)
{
    emit uploadProgressed(uploadId, char(status), position);
}
