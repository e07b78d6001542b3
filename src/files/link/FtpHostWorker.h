#pragma once

#include "files/link/HostDownloadContext.h"
#include "files/link/HostFileContext.h"
#include "files/link/HostUploadContext.h"
#include "files/link/IFileHostClaim.h"
#include "files/link/IFtpCallBack.h"
#include "files/link/PublishedUploads.h"
#include "files/link/UploadEvent.h"
#include "files/link/UploadQuota.h"
#include "net/link/LinkClock.h"
#include "net/framing/ParseRawData.h"
#include "net/base/RingQueue.h"
#include "net/base/ThreadEndMark.h"
#include "net/base/WakeableEventLoop.h"
#include "net/wire/TransVerify.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

class ISeatAddressBook;

// The central's file host: a TCP server, listening from start-up for the whole life of the
// process, that serves downloads of published and collected files and receives uploads. It keeps
// the registries every connection consults, the seat tables that gate uploads, and the ring of
// upload events that the collection drains.
class FtpHostWorker : public QThread, public IFtpCallBack, public IFileHostClaim
{
    Q_OBJECT
public:
    // seats (borrowed, may be null) tells whether a session runs and where its seats link from;
    // without it the host serves downloads only.
    FtpHostWorker(const QString &listenAddress, quint16 listenPort, const QString &publishedDir,
                  const QString &collectionDir, const QString &seatPattern, ISeatAddressBook *seats = nullptr,
                  QObject *parent = nullptr);
    ~FtpHostWorker() override;

    void startHost(int runNumber);
    void stopHost();
    quint16 port() const { return m_port.load(); }
    bool isHostRunning() const { return m_running.load(); }
    // The link timing's clock; tests pass their own. Only while stopped.
    void setLinkClock(LinkClock clock) { m_clock = std::move(clock); }
    // Connections kept at once, in all and from one address (FileLink's bounds unless a test sets
    // smaller ones). Only while stopped.
    void setConnectionLimits(int total, int perAddress)
    {
        m_connectionLimit = total;
        m_addressLimit = perAddress;
    }

    // Seat tables, GUI thread.
    void registerSeat(int row, int column) { m_uploads.registerSeat(row, column); }
    // A starting session: the seat table, the batch, the upload quotas and the count of published
    // uploads begin afresh.
    void configureSeats(qint64 batch)
    {
        m_uploads.configureSeats(batch);
        m_quota.reset();
        m_published.reset();
    }
    // Bytes one seat may upload in a session, and the free space uploads always leave.
    void setUploadQuota(qint64 perSeat, qint64 reserve = UploadQuota::DefaultReserve)
    {
        m_quota.setLimits(perSeat, reserve);
    }
    UploadQuota &uploadQuota() { return m_quota; }
    void setUploadBatch(qint64 batch) { m_uploads.setUploadBatch(batch); }
    void markSeat(int row, int column, bool pause) { m_uploads.markSeat(row, column, pause); }
    void restrictSeats(bool pauseRegistered) { m_uploads.restrictSeats(pauseRegistered); }
    void restoreSeats() { m_uploads.restoreSeats(); }
    void clearSeats() { m_uploads.clearSeats(); }

    // Claims a file that a transfer uses before the caller deletes or replaces it: running
    // transfers of it stop and new ones are refused. false when no transfer uses it (delete at
    // once) or it is claimed already. With true the caller waits until the entry's users reach 0,
    // changes the file and then calls releaseFile.
    bool acquireFile(const QString &path, HostFileContext::Entry &entry) override { return m_files.claim(path, entry); }
    void releaseFile(const QString &path) override { m_files.unclaim(path); }

    // Drained by the collection (one consumer, GUI thread).
    RingQueue<UploadEvent> &events() { return m_events; }

    HostUploadContext &uploadContext() { return m_uploads; }
    HostDownloadContext &downloadContext() { return m_downloads; }
    HostFileContext &fileContext() { return m_files; }
    PublishedUploads &publishedUploads() { return m_published; }

    quint32 uploadStarted(int row, int column, qint64 identity, const QString &requestedName,
                          const QString &storedName, const QString &md5Hex, const QString &sha256Hex, quint8 status,
                          quint64 startOffset, quint64 totalSize) override;
    void uploadProgress(quint32 uploadId, quint8 status, qint64 position) override;

signals:
    void launched(int runNumber, ushort port);
    void uploadProgressed(uint uploadId, char status, qlonglong position);

protected:
    void run() override;

private:
    const QString m_listenAddress;
    const quint16 m_listenPort;
    const QString m_publishedDir;
    const QString m_collectionDir;
    const QString m_seatPattern;
    ISeatAddressBook *const m_seats;
    const ParseRawData m_framer;
    const TransVerify m_verifier;
    LinkClock m_clock;
    int m_connectionLimit = FileLink::MaxConnections;
    int m_addressLimit = FileLink::ConnectionsPerAddress;

    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_running{false};
    ThreadEndMark m_endMark;
    WakeableEventLoop m_loop;
    int m_runNumber = 0;

    std::mutex m_eventMutex; // guards m_nextUploadId and the pushes into m_events
    quint32 m_nextUploadId = 1;
    RingQueue<UploadEvent> m_events;

    HostUploadContext m_uploads;
    HostDownloadContext m_downloads;
    HostFileContext m_files;
    UploadQuota m_quota;
    PublishedUploads m_published;
};
