#pragma once

#include "files/link/DownloadResumeRecord.h"
#include "files/link/HostFileContext.h"
#include "net/link/FrameRecord.h"
#include "net/link/LinkClock.h"
#include "net/base/RingQueue.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class FileRequestCommand;
class HostDownloadContext;
class HostUploadContext;
class IFtpCallBack;
class ISeatAddressBook;
class ParseBase;
class ParseBuffer;
class QFile;
class QTcpSocket;
class TransVerify;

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
    ISeatAddressBook *seats = nullptr;
    const ParseBase *framer = nullptr;
    const TransVerify *verifier = nullptr;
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
    HostChannel(int channelId, HostChannelSetup setup, QObject *parent = nullptr);
    ~HostChannel() override;

    // Adopts the accepted socket and starts the transfer thread; null when the descriptor cannot
    // be taken.
    QTcpSocket *open(qintptr socketDescriptor);
    // Every 100 ms from the worker; false ends the link.
    bool check();
    void close();
    int channelId() const { return m_channelId; }

signals:
    void dataSent();

public slots:
    void onReceive();
    void onDisconnect();
    void onError(QAbstractSocket::SocketError error);
    void onDataSent();

private:
    struct Upload;

    void transferLoop();
    bool downloadStep();
    bool uploadStep();
    void streamDownload(quint32 requestId, QFile &file, quint64 start, quint64 total, const HostFileContext::Entry &entry);
    void transferUpload(Upload &upload);
    void finishUpload(Upload &upload);
    // The request at the front; null when the frame does not read or does not verify.
    bool readRequest(const FrameRecord &frame, FileRequestCommand &request) const;
    // Empty when the request may not touch the seat's folder; otherwise the refusal code.
    quint8 seatRefusal(const FileRequestCommand &request, const QString &folder) const;
    void report(Upload &upload, quint8 status);

    // Transfer thread: the frame at the front of the inbound ring, held until it is removed.
    FrameRecord *front();
    void dropFront();
    // Transfer thread: queues a frame, waiting while the outbound ring is full; false when the
    // channel stops first.
    bool queue(FrameRecord *frame);
    bool queueFinish(quint32 requestId, quint8 code);
    bool queueBasic(quint8 type, quint32 requestId);
    bool waitForRoom();
    void markSend();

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
    qint64 m_lastSend = 0; // worker thread
    qint64 m_lastReceive = 0; // worker thread
    std::atomic<bool> m_parseError{false};
    std::atomic<bool> m_running{false};
    // Set by the transfer thread after a failed write: the link ends once the outbound ring has
    // been written.
    std::atomic<bool> m_closeRequested{false};
    std::atomic<bool> m_sendScheduled{false};
    std::atomic<bool> m_socketFailed{false};
    std::mutex m_roomMutex; // pairs with m_room; guards nothing else
    std::condition_variable m_room;
    std::thread m_transfer;
};
