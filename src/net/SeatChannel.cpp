#include "net/SeatChannel.h"

#include "net/AdmissionPool.h"
#include "net/BasicCommand.h"
#include "net/CallbackCoopName.h"
#include "net/CallbackDirect.h"
#include "net/CallbackSignIn.h"
#include "net/CallbackState.h"
#include "net/CallbackVorelind.h"
#include "net/CommandFactory.h"
#include "net/FlushGate.h"
#include "net/ISeatClocker.h"
#include "net/ISeatHostWorker.h"
#include "net/ParseBase.h"
#include "net/WireConst.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>

using namespace WireConst;

namespace {
// A box that handed out a command without a frame is looked at again after this pause.
constexpr std::chrono::milliseconds EmptyFramePause(1);
} // namespace

SeatChannel::SeatChannel(QTcpSocket *s, const ParseBase *f, int channelId, ISeatHostWorker *w,
                         LinkClock clock, AdmissionPool *pool,
                         const std::atomic<bool> *liveFlag)
    : worker(w),
      socket(s),
      framer(f),
      parse(ControlFrameLimit, ParseCarryInitial),
      now(clock ? std::move(clock) : monotonicLinkClock()),
      id(channelId),
      frames(FrameRingCapacity),
      pending(pool),
      live(liveFlag)
{
    createdAt = now();
    lastSend = createdAt;
    lastReceive = createdAt;
    if (socket) {
        peerAddr = addressText(socket->peerAddress());
        peerPortNumber = socket->peerPort();
        localAddr = addressText(socket->localAddress());
        connect(socket, &QTcpSocket::readyRead, this, &SeatChannel::onReceive);
        connect(socket, &QAbstractSocket::errorOccurred, this,
                &SeatChannel::onError);
    }
    // Nothing waiting for admission serves, so a place is always found.
    if (pending && !pending->enter(id, peerAddr, &evicted))
        evicted = true;
    connect(this, &SeatChannel::dataSent, this, &SeatChannel::onDataSent, Qt::QueuedConnection);
}

SeatChannel::~SeatChannel()
{
    stop();
    leavePending();
}

QString SeatChannel::addressText(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

void SeatChannel::leavePending()
{
    if (pending) {
        pending->leave(id);
        pending = nullptr;
    }
}

bool SeatChannel::isClosing() const
{
    return closing || (live && !live->load());
}

bool SeatChannel::check()
{
    if (!socket)
        return false;
    if (parseError) {
        qDebug() << "parsedError" << id;
        return false;
    }
    if (broken) {
        qDebug() << "link broken" << id;
        return false;
    }
    if (closing)
        return false;
    if (evicted.load() && !started.load()) {
        qDebug() << "unadmitted closed for a newer one" << id;
        return false;
    }
    const qint64 t = now();
    if (t - lastReceive > LinkSilentMs) {
        qDebug() << "host overtime" << id;
        return false;
    }
    if (!started.load() && t - createdAt > AdmitWithinMs) {
        qDebug() << "login overtime" << id;
        return false;
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
        qDebug() << "ConnectedState not" << id;
        return false;
    }
    if (t - lastSend > KeepAliveAfterMs) {
        BasicCommand keepAlive;
        keepAlive.head.type = KeepAlive;
        if (keepAlive.write() && !writeFrame(keepAlive.data, keepAlive.length))
            return false;
        lastSend = t;
    }
    return true;
}

int SeatChannel::msUntilCheck() const
{
    const qint64 t = now();
    // check ends the link once a limit is passed by a millisecond.
    qint64 due = std::min(lastReceive + LinkSilentMs, lastSend + KeepAliveAfterMs) + 1;
    if (!started.load())
        due = std::min(due, createdAt + AdmitWithinMs + 1);
    return int(std::max<qint64>(1, std::min<qint64>(due - t, MaxCheckWaitMs)));
}

void SeatChannel::closeLink()
{
    closing = true;
    emit checkNeeded();
}

bool SeatChannel::feedFrames(const ParseBase &framer, ParseBuffer &cursor, const uint8_t *bytes, int count,
                             ISeatHostWorker *worker, ISeatChannel *channel, int *handedOn)
{
    return framer.feed(cursor, bytes, count, [worker, channel, handedOn](const uint8_t *frame, int length) {
        // An empty payload carries nothing and is skipped; the link stays up.
        if (length <= 0)
            return;
        if (length >= HeadDataSize && CommandFactory::frameCode(frame, length) == KeepAlive)
            return;
        if (handedOn)
            ++*handedOn;
        if (worker)
            worker->onCommand(channel, frame, length);
    });
}

void SeatChannel::noteMalformed()
{
    ++malformed;
    // A seat's first frame is its login: a connection that opens with anything unreadable is
    // not a seat.
    if (!started.load())
        closeLink();
}

void SeatChannel::receiveBytes(const uint8_t *bytes, int count)
{
    if (parseError || !framer || count <= 0)
        return;
    lastReceive = now();
    if (!feedFrames(*framer, parse, bytes, count, worker, this, &framesIn)) {
        parseError = true;
        emit checkNeeded();
    }
    // A peer whose frames are mostly unreadable is dropped; one odd frame among good ones is not.
    if (malformed >= GarbageFrameLimit && 2 * malformed > framesIn) {
        qDebug() << "garbage only" << id << malformed << framesIn;
        closeLink();
    }
}

void SeatChannel::onReceive()
{
    if (!socket)
        return;
    const QByteArray bytes = socket->readAll();
    receiveBytes(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
}

void SeatChannel::onError(QAbstractSocket::SocketError)
{
}

bool SeatChannel::writeFrame(const uint8_t *frame, int length)
{
    if (!socket || broken || !frame || length <= 0 || length > 0xFFFF)
        return false;
    QByteArray out;
    out.reserve(2 + length);
    out.append(static_cast<char>((length >> 8) & 0xFF));
    out.append(static_cast<char>(length & 0xFF));
    out.append(reinterpret_cast<const char *>(frame), length);
    const qint64 written = socket->write(out);
    if (written != out.size()) {
        qDebug() << "write unfinished" << written << length;
        broken = true;
        emit checkNeeded();
        return false;
    }
    socket->flush();
    lastSend = now();
    return true;
}

bool SeatChannel::sendNow(BasicCommand *command)
{
    if (!command || !command->data || command->length <= 0)
        return false;
    return writeFrame(command->data, command->length);
}

void SeatChannel::onDataSent()
{
    const bool connected = socket && socket->state() == QAbstractSocket::ConnectedState;
    bool freed = false;
    while (FrameRecord *record = frames.pop()) {
        if (connected && !broken)
            writeFrame(record->data, record->length);
        delete record;
        freed = true;
    }
    // The sender may be asleep on a full ring.
    if (freed)
        wake.ring();
}

void SeatChannel::attachSeat(const SeatBoxes &seatBoxes, SeatPosition position)
{
    boxes = seatBoxes;
    seatPosition = position;
    ++links;
}

void SeatChannel::start(FlushGate *gate, ISeatClocker *clock)
{
    if (started.load() || !boxes.isComplete())
        return;
    leavePending();
    flushLimit = gate;
    hostClock = clock;
    started = true;
    hangWake(true);
    sender = std::thread([this] { sendLoop(); });
}

void SeatChannel::hangWake(bool on)
{
    if (on) {
        boxes.direct->attachWake(&wake);
        boxes.coopName->attachWake(&wake);
        boxes.state->attachWake(&wake);
        boxes.signIn->attachWake(&wake);
        boxes.vorelind->attachWake(&wake);
    } else {
        boxes.direct->detachWake(&wake);
        boxes.coopName->detachWake(&wake);
        boxes.state->detachWake(&wake);
        boxes.signIn->detachWake(&wake);
        boxes.vorelind->detachWake(&wake);
    }
}

bool SeatChannel::pushFrame(FrameRecord *record)
{
    if (!record)
        return false;
    while (!frames.push(record)) {
        if (!started.load()) {
            delete record;
            return false;
        }
        wake.wait(idleWait);
    }
    emit dataSent();
    return true;
}

void SeatChannel::sendLoop()
{
    bool holding = false;
    if (flushLimit) {
        while (started.load() && !(holding = flushLimit->tryAcquire(&wake)))
            wake.wait(idleWait);
        if (!holding)
            flushLimit->forget(&wake);
    }
    bool confirmed = false;
    while (started.load()) {
        if (!frames.hasRoom()) {
            wake.wait(idleWait);
            continue;
        }
        if (BasicCommand *direct = boxes.direct->take()) {
            FrameRecord *record = FrameRecord::takeFrom(*direct);
            delete direct;
            pushFrame(record);
            continue;
        }
        BasicCommand *kept = boxes.coopName->take();
        if (!kept)
            kept = boxes.state->take();
        if (!kept)
            kept = boxes.signIn->take();
        if (!kept)
            kept = boxes.vorelind->take();
        if (kept) {
            if (!kept->data || kept->length <= 0) {
                wake.wait(EmptyFramePause);
                continue;
            }
            pushFrame(FrameRecord::copyOf(*kept));
            continue;
        }
        if (!confirmed) {
            // The backlog is out: free the token for the next seat and tell this one with the
            // host clock, so it knows everything queued before its login has arrived.
            if (holding) {
                flushLimit->release();
                holding = false;
            }
            confirmed = true;
            BasicInt64Command confirm;
            confirm.head.type = LoginConfirm;
            confirm.value = hostClock ? hostClock->clockMSecs() : 0;
            if (confirm.write())
                pushFrame(FrameRecord::takeFrom(confirm));
            continue;
        }
        wake.wait(idleWait);
    }
    if (holding)
        flushLimit->release();
}

void SeatChannel::stop()
{
    if (!started.exchange(false))
        return;
    wake.ring();
    if (sender.joinable())
        sender.join();
    // Taken down before the worker frees the seat, so that a new link of the seat hangs its own.
    hangWake(false);
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
        onDataSent();
        // Whatever was posted for this seat right before the link closes (a logout) still goes out.
        while (BasicCommand *last = boxes.direct->take()) {
            qDebug() << "immediateCmd f" << last->head.type;
            writeFrame(last->data, last->length);
            delete last;
        }
        socket->flush();
    }
    if (worker)
        worker->onChannelClosed(this);
    flushLimit = nullptr;
    hostClock = nullptr;
}
