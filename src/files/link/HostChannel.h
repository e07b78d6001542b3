#pragma once

#include "files/link/DownloadResumeRecord.h"
#include "files/link/HostFileContext.h"
#include "net/link/FrameRecord.h"
#include "net/link/LinkClock.h"
#include "net/base/RingQueue.h"
#include "net/link/SenderWake.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>

class AdmissionPool;
class FileRequestCommand;
class HostDownloadContext;
class HostUploadContext;
class IFtpCallBack;
class ISeatAddressBook;
class ParseBase;
class ParseBuffer;
class PublishedUploads;
class QFile;
class QTcpSocket;
class TransVerify;
class UploadQuota;

// What every connection of the file host shares: the folders, the registries and the session's
// seats. Borrowed; the host outlives its connections.
struct HostChannelSetup
{
    QString publishedDir;
    QString collectionDir;
    QString seatPattern;
    IFtpCallBack *callback = nullptr;
    HostDownloadContext *downloads = nullptr;
    HostUploadContext *uploads = nullptr;
    HostFileContext *files = nullptr;
    // What uploads may take of the disk per seat and in all (null: no bound).
    UploadQuota *quota = nullptr;
    // The files each address keeps in the published folder (null: no bound).
    PublishedUploads *published = nullptr;
    ISeatAddressBook *seats = nullptr;
    const ParseBase *framer = nullptr;
    const TransVerify *verifier = nullptr;
    // The host's connections: a channel tells it when it serves and when a request came, so that
    // a newcomer pushes out an idle connection and never a serving one (null: not pooled).
    AdmissionPool *pool = nullptr;
    LinkClock clock;
};

// The host's end of one file-link connection. The socket lives in the connection's worker
// thread (receive, send, link check); a transfer thread of its own answers one download or
// upload request at a time. The two threads meet only in the inbound and outbound rings, the
// running flag and the close request.
class HostChannel : public QObject
{
    Q_OBJECT
public:
    // `evicted` is the worker's: set when the host's pool pushed the connection out for a newcomer
    // (null: never).
    HostChannel(int channelId, HostChannelSetup setup, const std::atomic<bool> *evicted = nullptr,
                QObject *parent = nullptr);
    ~HostChannel() override;

    // Adopts the accepted socket and starts the transfer thread; null when the descriptor cannot
    // be taken.
    QTcpSocket *open(qintptr socketDescriptor);
    // Every 100 ms from the worker; false ends the link: a parse error, more than 20000 ms
    // without receiving or with written bytes the peer does not take, a lost socket, the host
    // pushed the connection out, or a stalled download gave its slot up.
    bool check();
    void close();
    int channelId() const { return m_channelId; }

signals:
    void dataSent();
    // The transfer thread took a frame off a full inbound ring: reading may go on.
    void inboundFreed();

public slots:
    void onReceive();
    void onDisconnect();
    void onError(QAbstractSocket::SocketError error);
    void onDataSent();
    void onBytesWritten();
    void onInboundFreed();

private:
    struct Upload;

    void transferLoop();
    bool downloadStep();
    // Answers the upload request at the front: refused, stored under its name or a variant, or
    // left waiting while its name is busy.
    bool uploadStep();
    // Zero when the request may store a file; otherwise the refusal code.
    quint8 uploadRefusal(const FileRequestCommand &request, const QString &folder, const QString &requested) const;
    // Whether the upload may go on to be stored with the disk kept above the quota's reserve; asked
    // before its folder, sidecar or file is made.
    bool fitsAboveReserve(const FileRequestCommand &request, const QString &folder, const QString &requested) const;
    // Finds the name the upload is stored under (a numbered variant when the name is busy or holds
    // another file), takes its sidecar and quota and opens its file: zero when it goes on,
    // otherwise the finish code. Sets waitForPath when the request asks for that very name and
    // it is busy.
    quint8 openStored(Upload &upload, const FileRequestCommand &request, const QString &folder, QString &stored,
                      bool &waitForPath);
    // Opens the stored file at the sidecar's offset, sized to what was declared when it is fresh.
    bool openUploadFile(Upload &upload, quint64 declared);
    // Answers the admitted upload and takes its chunks until it ends.
    void receiveUpload(Upload &upload, const QString &folder, const QString &requested, const QString &stored);
    void streamDownload(quint32 requestId, QFile &file, quint64 start, quint64 total, const HostFileContext::Entry &entry);
    void transferUpload(Upload &upload);
    void finishUpload(Upload &upload);
    // The request at the front; null when the frame does not read or does not verify.
    bool readRequest(const FrameRecord &frame, FileRequestCommand &request) const;
    // Empty when the request may not touch the seat's folder; otherwise the refusal code.
    quint8 seatRefusal(const FileRequestCommand &request, const QString &folder) const;
    void report(Upload &upload, quint8 status);
    // Takes room in the quota for what the upload still has to send; false when there is none.
    bool reserveQuota(Upload &upload, qint64 declared, const QString &key);
    // At the end of each window: whether the upload brought less than the floor in it.
    bool tooSlow(Upload &upload);

    // Transfer thread: the frame at the front of the inbound ring, held until it is removed.
    FrameRecord *front();
    void dropFront();
    // Transfer thread: queues a frame, waiting while the outbound ring is full; false when the
    // channel stops first.
    bool queue(FrameRecord *frame);
    bool queueFinish(quint32 requestId, quint8 code);
    bool queueBasic(quint8 type, quint32 requestId);
    // Transfer thread: waits while the outbound ring is full. true once there is room, or with
    // `untilFrame` as soon as a frame of the peer is in; false when the channel stops or the
    // download gives its slot up.
    bool waitForRoom(bool untilFrame = false);
    // Transfer thread: whether the download in hand gives its folder slot up now: its peer has
    // taken nothing for StalledDownloadMs while another request waits. The link then ends.
    bool givesSlotUp();
    // Whether the peer's address is one of the session's linked seats.
    bool fromLinkedSeat() const;
    void markSend();
    // Transfer thread: the pool's serving mark (true when the connection may go on).
    bool markServing(bool serving);
    // Socket thread: moves frames held back by a full inbound ring into it; true when none is left.
    bool flushHeldBack();

    qint64 now() const { return m_clock(); }

    const int m_channelId;
    const HostChannelSetup m_setup;
    LinkClock m_clock;
    QTcpSocket *m_socket = nullptr; // owned; worker thread
    std::unique_ptr<ParseBuffer> m_parse; // worker thread
    QString m_peerAddress; // set at open, read by the transfer thread after it starts
    RingQueue<FrameRecord> m_inbound;
    RingQueue<FrameRecord> m_outbound;
    std::unique_ptr<FrameRecord> m_front; // transfer thread
    const std::atomic<bool> *m_evicted = nullptr;
    // Worker thread: frames the full inbound ring refused. While any is held the socket is not
    // read, so a peer that sends faster than the transfer thread takes is held up by TCP.
    std::deque<std::unique_ptr<FrameRecord>> m_heldBack;
    std::atomic<bool> m_readPaused{false};
    qint64 m_lastSend = 0; // worker thread
    qint64 m_lastReceive = 0; // worker thread
    // Written by the worker thread, read by the transfer thread: the last time the socket had
    // nothing unsent or the system took some of it.
    std::atomic<qint64> m_lastDrain{0};
    // Transfer thread: the folder whose download slot the transfer holds (none while empty).
    QString m_slotFolder;
    bool m_holdsSlot = false;
    std::atomic<bool> m_parseError{false};
    std::atomic<bool> m_running{false};
    // Set by the transfer thread after a failed write: the link ends once the outbound ring has
    // been written.
    std::atomic<bool> m_closeRequested{false};
    std::atomic<bool> m_sendScheduled{false};
    std::atomic<bool> m_socketFailed{false};
    // Set by the transfer thread when a stalled download gave its slot up: the link ends at once.
    std::atomic<bool> m_slotGivenUp{false};
    // The transfer thread sleeps on it: rung by a received frame, room in the outbound ring and
    // the close.
    SenderWake m_wake;
    std::thread m_transfer;
};
