#pragma once

#include "files/link/FileLinkConst.h"
#include "net/link/FrameRecord.h"
#include "net/link/LinkClock.h"
#include "net/framing/ParseRawData.h"
#include "net/base/RingQueue.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class DownloadResumeRecord;
class FileBasicCommand;
class FileRequestCommand;
class FileTransferState;
class ParseBuffer;
class QTcpSocket;

// The client's end of one file-link connection, shared by the upload and the download link. The
// socket lives in the worker's thread (connect, receive, send, link check); the protocol of the
// one transfer runs in the link's own thread. The two meet only in the inbound and outbound rings,
// the transfer state (under its mutex) and the atomic flags.
class FileClientLink : public QObject
{
    Q_OBJECT
public:
    struct Target
    {
        QString host;
        quint16 port = 0;
        QString folder;
        QString remoteName;
        quint8 row = 0;
        quint8 column = 0;
    };

    // The record and the state belong to the worker and outlive the link.
    FileClientLink(DownloadResumeRecord &record, FileTransferState &state, LinkClock clock, QObject *parent = nullptr);
    ~FileClientLink() override;

    // Worker thread: stores the values and starts connecting; returns the socket (owned here).
    QTcpSocket *connectTo(const Target &target, bool requestFlag);
    // Worker thread: false while not connected; the first call once connected starts the link
    // thread.
    bool startWhenConnected();
    // Worker thread, every 100 ms: false on a parse error, silence or a lost socket; sends a
    // keep-alive when nothing was sent for a while. A failed or final check stops the link thread.
    bool check(bool final);
    // Worker thread: stops the link thread, closes the socket and empties the rings.
    void close();

    // The link thread has ended; frames that arrive later have nobody to read them.
    bool isDone() const { return m_done.load(); }

signals:
    void progressed();
    void dataSent();
    void linkEnded();

public slots:
    void onReceive();
    void onError(QAbstractSocket::SocketError error);
    void onDataSent();

protected:
    // Link thread: the one transfer; returns when it has ended or the link stops.
    virtual void protocol() = 0;
    virtual const char *overtimeTag() const = 0;

    // Link thread helpers.
    bool running() const { return m_running.load(); }
    FrameRecord *takeInbound() { return m_inbound.pop(); }
    bool hasRoom() const { return m_outbound.hasRoom(); }
    // Queues an encoded frame, waiting while the outbound ring is full; false when the link stops
    // first or the frame cannot be encoded.
    bool queue(FrameRecord *frame);
    bool queueCommand(FileBasicCommand &command);
    bool queueFinish(quint32 requestId, quint8 code);

    DownloadResumeRecord &m_record;
    FileTransferState &m_state;
    Target m_target;
    bool m_requestFlag = false;

private:
    void runProtocol();
    void stopThread();
    qint64 now() const { return m_clock(); }

    LinkClock m_clock;
    const ParseRawData m_framer;
    QTcpSocket *m_socket = nullptr; // owned; worker thread
    std::unique_ptr<ParseBuffer> m_parse; // worker thread
    RingQueue<FrameRecord> m_inbound; // worker thread pushes, link thread pops
    RingQueue<FrameRecord> m_outbound; // link thread pushes, worker thread pops
    qint64 m_lastSend = 0; // worker thread
    qint64 m_lastReceive = 0; // worker thread
    bool m_started = false; // worker thread
    std::atomic<bool> m_parseError{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_sendScheduled{false};
    std::thread m_thread;
};
