#pragma once

#include "files/compensation/CompensationConst.h"
#include "files/compensation/CompensationHost.h"
#include "files/compensation/FilePieceRange.h"
#include "net/base/RingQueue.h"
#include "net/link/SenderWake.h"

#include <QAbstractSocket>
#include <QObject>
#include <QVector>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>

class CompensationCommand;
class FileStock;
class ParseBuffer;
class QFile;
class QTcpSocket;

// The serving end of one compensation connection. The socket lives in the channel worker's
// thread (receive, verify answer, writes, link check); once the fetcher has verified, a serving
// thread of its own answers its requests one after another. The two threads meet only in the
// inbound and outbound rings and the serving flag.
class CompensationChannel : public QObject
{
    Q_OBJECT
public:
    // `evicted` is the worker's: set when the host's pool pushed the channel out for a newcomer
    // (null: never). `acceptedAt` (on the setup's clock; negative: now) starts the time the
    // fetcher has to verify.
    CompensationChannel(int channelNumber, CompensationChannelSetup setup, const std::atomic<bool> *evicted = nullptr,
                        qint64 acceptedAt = -1, QObject *parent = nullptr);
    ~CompensationChannel() override;

    // Adopts the accepted socket; null when the descriptor cannot be taken.
    QTcpSocket *attach(qintptr socketDescriptor);
    // Every 100 ms from the worker; false ends the channel (also once it has not verified within
    // VerifyWithinMs of attaching, the host pushed it out for a newcomer, or the fetcher has
    // left written bytes untaken for longer than OvertimeMs).
    bool keepAlive();
    // Stops the serving thread and closes the socket.
    void close();

    bool isVerified() const { return m_serving.load(); }

    // The pieces a request may be served: each range cut to 1 .. pieceCount, empty and reversed
    // ones dropped, order kept.
    static QVector<FilePieceRange> servableRanges(const QVector<FilePieceRange> &requested, quint32 pieceCount);

signals:
    void dataSent();

public slots:
    void onReceive();
    void onError(QAbstractSocket::SocketError error);
    void onDataSent();
    void onBytesWritten();

private:
    using Pending = std::deque<std::unique_ptr<CompensationCommand>>;

    void handleFrame(const uint8_t *frame, int length);
    void answerVerify(const CompensationCommand &command);
    // Moves frames held back by a full inbound ring into it; true when none is left.
    bool flushHeldBack();

    // Serving thread.
    void serve();
    // Takes one command off the inbound ring: requests join the pending queue, an end command
    // cancels the request being served (returns true through cancelled) or drops a pending one.
    bool poll(Pending &pending, int servingId, bool *cancelled);
    void serveRequest(Pending &pending, quint32 identity, quint8 requestId, const QVector<FilePieceRange> &ranges);
    bool sendPiece(FileStock &stock, QFile &reader, quint32 piece, quint8 requestId, bool last);
    bool waitForRoom(const FileStock *stock);
    bool queueEnd(quint8 requestId);
    void markSend();
    // The pool's serving mark; false when the channel was pushed out (it must not serve then).
    bool markServing(bool serving);
    bool evicted() const { return m_evicted && m_evicted->load(); }

    qint64 now() const { return m_clock(); }

    const int m_number;
    const CompensationChannelSetup m_setup;
    LinkClock m_clock;
    const std::atomic<bool> *const m_evicted;
    const qint64 m_acceptedAt; // the verification deadline counts from here
    QTcpSocket *m_socket = nullptr;        // owned; worker thread
    std::unique_ptr<ParseBuffer> m_parse; // worker thread
    std::deque<CompensationCommand *> m_heldBack; // owned; worker thread: requests the full ring refused
    RingQueue<CompensationCommand> m_inbound;
    RingQueue<CompensationCommand> m_outbound;
    qint64 m_lastWrite = 0; // worker thread
    qint64 m_lastRead = 0;  // worker thread
    qint64 m_lastDrain = 0; // worker thread: nothing unsent, or the system took some
    int m_dropped = 0;      // worker thread: frames dropped, for a bounded log
    std::atomic<bool> m_parseError{false};
    std::atomic<bool> m_socketFailed{false};
    std::atomic<bool> m_serving{false}; // also: the fetcher has verified
    std::atomic<bool> m_sendScheduled{false};
    // The serving thread sleeps on it: rung by a request, room in the outbound ring and the close.
    SenderWake m_wake;
    std::thread m_server;
};
