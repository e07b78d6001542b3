#pragma once

#include "net/link/FrameRecord.h"
#include "net/link/ISeatChannel.h"
#include "net/link/LinkClock.h"
#include "net/framing/ParseBuffer.h"
#include "net/base/RingQueue.h"
#include "net/link/SenderWake.h"
#include "net/wire/WireConst.h"

#include <QAbstractSocket>
#include <QObject>

#include <algorithm>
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
    // pending, when given, keeps this connection already (its lobby entered it there) and holds
    // it until it is admitted or destroyed; it may push it out meanwhile (the link then ends at
    // once). A connection it no longer keeps ends at the first check.
    SeatChannel(QTcpSocket *socket, const ParseBase *framer, int channelId, ISeatHostWorker *worker,
                LinkClock clock = LinkClock(), AdmissionPool *pending = nullptr,
                const std::atomic<bool> *liveFlag = nullptr);
    ~SeatChannel() override;

    // The link's health, looked at by the channel thread when a time limit falls due and whenever
    // checkNeeded is emitted; false ends the link.
    bool check();
    // Milliseconds until the next time limit of check (silence, admission, keep-alive) falls
    // due, at least 1 and at most MaxCheckWaitMs, so that an idle link wakes its thread only when
    // there is something to do. The limits are on a monotonic clock, so the next one is never
    // further than the keep-alive: the bound only matters to a clock moved by hand.
    int msUntilCheck() const;
    static constexpr int MaxCheckWaitMs = WireConst::KeepAliveAfterMs + 1;
    // A shorter bound than MaxCheckWaitMs, before start: tests that move the link clock by hand
    // have the link look at it sooner after each move.
    void setMaxCheckWait(int ms) { m_maxCheckWaitMs = std::max(1, ms); }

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
    void setConnectionLog(BoundedLog *log) { m_connectionLog = log; }

    // How long the idle sender sleeps when nothing rings it; before start. Tests lengthen it so
    // that a missed ring shows as a stalled seat.
    void setIdleWait(std::chrono::milliseconds bound) { m_idleWait = bound; }

    void start(FlushGate *flushLimit, ISeatClocker *clock) override;
    void stop() override;
    bool isStarted() const override { return m_started.load(); }
    bool sendNow(BasicCommand *command) override;
    int channelId() const override { return m_id; }
    QString peerAddress() const override { return m_peerAddr; }
    quint16 peerPort() const override { return m_peerPortNumber; }
    QString localAddress() const override { return m_localAddr; }
    void attachSeat(const SeatBoxes &boxes, SeatPosition position) override;
    const SeatBoxes &seat() const override { return m_boxes; }
    SeatPosition position() const override { return m_seatPosition; }
    int linkNumber() const override { return m_links; }
    void setJudging(bool judging) override;
    void closeLink() override;
    bool isClosing() const override;
    // Whether the central itself ended the link (a refused or unreadable login, a refused frame
    // length, a logout), rather than the peer, a time limit or the server's stop.
    bool closedByCentral() const { return m_closing || m_parseError; }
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
    // Hands what the socket holds to the receive path at once, outside the event loop.
    void receiveWaiting();
    void hangWake(bool on);
    // Why the link ends: before the admission through the connection log when one is set.
    void logEnd(const char *reason);

    SeatBoxes m_boxes;
    SeatPosition m_seatPosition;
    int m_links = 0;
    ISeatHostWorker *m_worker = nullptr;
    std::atomic<bool> m_started{false};
    std::thread m_sender;
    // The sender sleeps on it until a box, the frame ring, the flush gate or stop rings it.
    SenderWake m_wake;
    // Every post rings the sender: this bound is only a safety net.
    std::chrono::milliseconds m_idleWait{30000};
    int m_maxCheckWaitMs = MaxCheckWaitMs;
    QTcpSocket *m_socket = nullptr;
    const ParseBase *m_framer = nullptr;
    ParseBuffer m_parse;
    bool m_parseError = false;
    bool m_broken = false;
    bool m_closing = false;
    LinkClock m_now;
    qint64 m_createdAt = 0;
    qint64 m_lastSend = 0;
    qint64 m_lastReceive = 0;
    int m_id = 0;
    RingQueue<FrameRecord> m_frames;
    QString m_peerAddr;
    quint16 m_peerPortNumber = 0;
    QString m_localAddr;
    FlushGate *m_flushLimit = nullptr;
    ISeatClocker *m_hostClock = nullptr;
    AdmissionPool *m_pending = nullptr;
    std::atomic<bool> m_evicted{false};
    const std::atomic<bool> *m_live = nullptr;
    BoundedLog *m_connectionLog = nullptr;
    // Frames handed to the receive step, and those it could not read.
    int m_framesIn = 0;
    int m_malformed = 0;
};
