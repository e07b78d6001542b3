#pragma once

#include "files/compensation/FilePieceRange.h"
#include "files/compensation/RequireLimits.h"
#include "net/link/LinkClock.h"
#include "net/base/RingQueue.h"

#include <QAbstractSocket>
#include <QFile>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <deque>
#include <memory>

class CompensationCommand;
class CompensationDataCommand;
class FileStock;
class ParseBuffer;
class ParseRawData;
class QTcpSocket;

// The fetching end of one compensation connection: it proves the link key to a peer's
// compensation service, asks for the pieces that the file stock still misses (one series request
// when only a tail is missing, else up to five fragment requests at a time) and writes what
// arrives into the file and the stock.
//
// Threads: the object and its socket live in the fetch worker's thread, which connects, receives
// (onReceive), writes (onDataSent) and supervises (keepAlive); the link's own thread (run) builds
// the requests, consumes the answers and writes the file through a handle of its own. The two
// meet only in the receive and send rings and the atomic flags below.
class RequireLink : public QThread
{
    Q_OBJECT
public:
    // Pieces that came before a gap this link filled and that one write reads back for the
    // file's digests (1.25 MiB): the check at the end then reads little.
    static constexpr quint32 DigestReadBackPieces = 1024;

    // The parser is shared with the worker and outlives the link.
    RequireLink(const ParseRawData &parser, const RequireLimits &limits, LinkClock clock, QObject *parent = nullptr);
    ~RequireLink() override;

    // Worker thread: starts connecting to the peer for the given stock (which outlives the
    // link); returns the socket (owned here) so that the worker can watch it.
    QTcpSocket *connectTo(const QString &address, quint16 port, FileStock *stock);
    // Worker thread: picks the link id and writes the verify command; false when it could not
    // be written.
    bool sendVerify();
    // Worker thread, every slice: false when the link is to be given up (bad frame, silence,
    // lost socket, requests left unanswered); sends a keep-alive when nothing was written for a
    // while.
    bool keepAlive();
    bool isConnected() const;
    bool isVerified() const { return m_verified.load(); }
    bool isRefused() const { return m_refused.load(); }
    // Worker thread: ends the link's thread (which stores the answers that arrived already and
    // saves the stock's progress), closes the socket and empties both rings.
    void stop();

    quint8 linkId() const { return m_linkId; }

signals:
    void progress(uint identity, uint packetCount, qlonglong currentSize);
    void dataSent();

public slots:
    void onReceive();
    void onError(QAbstractSocket::SocketError error);
    void onDataSent();

protected:
    void run() override;

private:
    struct Request
    {
        quint8 id = 0;
        QVector<FilePieceRange> ranges;
    };

    // The marks of one fetch (link thread only). Pieces are numbered from 1; N + 1 stands for
    // "past the end".
    struct Marks
    {
        quint64 cursor = 0;     // C: where the next request starts looking
        quint64 contiguous = 0; // K: every piece before it is present
        quint64 endMark = 0;    // M: the end marker to keep when the stretch's last piece came
        quint64 lastStored = 0; // L
        quint64 end = 0;        // E
        quint32 storedPieces = 0;
        int sinceProgress = 0;
        quint64 firstUnstored = 0; // pieces that came but could not be stored
        quint64 lastUnstored = 0;
    };

    qint64 now() const { return m_clock(); }
    void dropSocket();

    // Link thread.
    quint64 findStretch(quint64 &first, quint64 &end);
    bool sendRequest(std::unique_ptr<CompensationCommand> command, QVector<FilePieceRange> ranges);
    quint8 nextRequestId();
    bool buildFragment();
    bool consume(const Request &request);
    quint64 firstOfNextRequest() const;
    bool store(const CompensationDataCommand &data);
    void noteUnstored(quint64 piece);

    const ParseRawData &m_parser;
    const RequireLimits m_limits;
    const LinkClock m_clock;

    // Set before the link's thread starts, read-only afterwards.
    FileStock *m_stock = nullptr;
    QString m_address;
    quint16 m_port = 0;
    quint8 m_linkId = 0;

    // Worker thread.
    QTcpSocket *m_socket = nullptr; // owned
    std::unique_ptr<ParseBuffer> m_parse;
    qint64 m_lastWrite = 0;
    qint64 m_lastRead = 0;
    qint64 m_lastAnswer = 0; // a data or end command came, or a request was written

    RingQueue<CompensationCommand> m_received; // worker thread pushes 5, 6, 7; link thread pops
    RingQueue<CompensationCommand> m_requests; // link thread pushes; worker thread pops

    std::atomic<bool> m_parseError{false};
    std::atomic<bool> m_verified{false}; // also the permission for the link's thread to run
    std::atomic<bool> m_refused{false};
    std::atomic<bool> m_ending{false}; // stop(): take in what arrived, send nothing more, end
    std::atomic<int> m_outstanding{0};  // requests sent and not yet answered (link thread writes)

    // Link thread.
    QFile m_file;
    Marks m_marks;
    std::deque<Request> m_pending;
    std::unique_ptr<CompensationCommand> m_head; // taken off the receive ring, not yet consumed
    quint32 m_requestCount = 0;
    quint64 m_pieceCount = 0;
    quint64 m_size = 0;
    int m_wrongLength = 0;
    int m_unmatched = 0;
};
