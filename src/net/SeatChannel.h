#pragma once

#include "net/FrameRecord.h"
#include "net/ISeatChannel.h"
#include "net/LinkClock.h"
#include "net/ParseBuffer.h"
#include "net/RingQueue.h"
#include "net/SenderWake.h"

#include <QAbstractSocket>
#include <QObject>

#include <atomic>
#include <chrono>
#include <thread>

class AdmissionPool;
class BoundedLog;
class ISeatHostWorker;
class ParseBase;
class QTcpSocket;

// The central end of one seat connection, living in the connection's thread: cuts the byte
// stream into frames for the link worker's receive step, writes frames, keeps the link alive and
// ends it on silence. Once the seat is admitted, a sender thread moves the seat's queued commands
// into a 5-slot frame ring that this thread writes to the socket; it sleeps while there is
// nothing to move, so an idle seat costs no CPU between keep-alives.
class SeatChannel : public QObject, public ISeatChannel
{
    Q_OBJECT
public:
    // socket may be null (no link: every health check fails and nothing is written).
    // pending, when given, holds this channel from construction until it is admitted or
    // destroyed, and may push it out meanwhile (the link then ends at the next check).
    SeatChannel(QTcpSocket *socket, const ParseBase *framer, int channelId, ISeatHostWorker *worker,
                LinkClock clock = LinkClock(), AdmissionPool *pending = nullptr,
                const std::atomic<bool> *liveFlag = nullptr);
    ~SeatChannel() override;

    // The link's health, looked at by the channel thread when a time limit falls due and whenever
    // checkNeeded is emitted; false ends the link.
    bool check();
    // Milliseconds until the next time limit of check (silence, admission, keep-alive) falls
    // due, at least 1 and at most MaxCheckWaitMs, so that an idle link wakes its thread only when
    // there is something to do.
    int msUntilCheck() const;
    static constexpr int MaxCheckWaitMs = 1000;

    // The receive path of one socket read.
    void receiveBytes(const uint8_t *bytes, int count);
    // Cuts frames out of bytes and hands each non-empty, non-keep-alive payload to the worker,
    // adding their number to handedOn when given. false on a refused length prefix.
    static bool feedFrames(const ParseBase &framer, ParseBuffer &cursor, const uint8_t *bytes, int count,
                           ISeatHostWorker *worker, ISeatChannel *channel, int *handedOn = nullptr);

    // The kind of the lines a connection writes before its seat is admitted: with a log set
    // (before the link runs) they go through it, so that a flood of connections writes one line
    // per address and interval.
    static constexpr const char *UnadmittedLogKind = "unadmitted connection";
    void setConnectionLog(BoundedLog *log) { connectionLog = log; }

    // How long the idle sender sleeps when nothing rings it; before start. Tests lengthen it so
    // that a missed ring shows as a stalled seat.
    void setIdleWait(std::chrono::milliseconds bound) { idleWait = bound; }

    void start(FlushGate *flushLimit, ISeatClocker *clock) override;
    void stop() override;
    bool isStarted() const override { return started.load(); }
    bool sendNow(BasicCommand *command) override;
    int channelId() const override { return id; }
    QString peerAddress() const override { return peerAddr; }
    quint16 peerPort() const override { return peerPortNumber; }
    QString localAddress() const override { return localAddr; }
    void attachSeat(const SeatBoxes &boxes, SeatPosition position) override;
    const SeatBoxes &seat() const override { return boxes; }
    SeatPosition position() const override { return seatPosition; }
    int linkNumber() const override { return links; }
    void closeLink() override;
    bool isClosing() const override;
    void noteMalformed() override;

    // Normalises an IPv4-mapped IPv6 address to its dotted form.
    static QString addressText(const QHostAddress &address);

signals:
    void dataSent();
    // The link broke, was refused or is to close: check at once (channel thread).
    void checkNeeded();

public slots:
    void onReceive();
    void onError(QAbstractSocket::SocketError error);
    void onDataSent();

private:
    void sendLoop();
    bool pushFrame(FrameRecord *record);
    // Writes the 2-byte length and the frame in one piece; a short or failed write breaks the
    // link, so no partial frame is ever followed by another.
    bool writeFrame(const uint8_t *frame, int length);
    void leavePending();
    void hangWake(bool on);
    // Why the link ends: before the admission through the connection log when one is set.
    void logEnd(const char *reason);

    SeatBoxes boxes;
    SeatPosition seatPosition;
    int links = 0;
    ISeatHostWorker *worker = nullptr;
    std::atomic<bool> started{false};
    std::thread sender;
    // The sender sleeps on it until a box, the frame ring, the flush gate or stop rings it.
    SenderWake wake;
    std::chrono::milliseconds idleWait{5000};
    QTcpSocket *socket = nullptr;
    const ParseBase *framer = nullptr;
    ParseBuffer parse;
    bool parseError = false;
    bool broken = false;
    bool closing = false;
    LinkClock now;
    qint64 createdAt = 0;
    qint64 lastSend = 0;
    qint64 lastReceive = 0;
    int id = 0;
    RingQueue<FrameRecord> frames;
    QString peerAddr;
    quint16 peerPortNumber = 0;
    QString localAddr;
    FlushGate *flushLimit = nullptr;
    ISeatClocker *hostClock = nullptr;
    AdmissionPool *pending = nullptr;
    std::atomic<bool> evicted{false};
    const std::atomic<bool> *live = nullptr;
    BoundedLog *connectionLog = nullptr;
    // Frames handed to the receive step, and those it could not read.
    int framesIn = 0;
    int malformed = 0;
};
