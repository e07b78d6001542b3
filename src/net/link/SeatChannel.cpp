#include "net/link/SeatChannel.h"

#include "net/base/BoundedLog.h"
#include "net/boxes/CallbackCoopName.h"
#include "net/boxes/CallbackDirect.h"
#include "net/boxes/CallbackSignIn.h"
#include "net/boxes/CallbackState.h"
#include "net/boxes/CallbackVorelind.h"
#include "net/framing/ParseBase.h"
#include "net/link/AdmissionPool.h"
#include "net/link/FlushGate.h"
#include "net/link/ISeatClocker.h"
#include "net/link/ISeatHostWorker.h"
#include "net/wire/BasicCommand.h"
#include "net/wire/CommandFactory.h"
#include "net/wire/WireConst.h"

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
    : m_worker(w),
      m_socket(s),
      m_framer(f),
      m_parse(ControlFrameLimit, ParseCarryInitial),
      m_now(clock ? std::move(clock) : monotonicLinkClock()),
      m_id(channelId),
      m_frames(FrameRingCapacity),
      m_pending(pool),
      m_live(liveFlag)
{
    m_createdAt = m_now();
    m_lastSend = m_createdAt;
    m_lastReceive = m_createdAt;
    if (m_socket) {
        m_peerAddr = addressText(m_socket->peerAddress());
        m_peerPortNumber = m_socket->peerPort();
        m_localAddr = addressText(m_socket->localAddress());
        connect(m_socket, &QTcpSocket::readyRead, this, &SeatChannel::onReceive);
        connect(m_socket, &QAbstractSocket::errorOccurred, this,
                &SeatChannel::onError);
    }
    connect(this, &SeatChannel::dataSent, this, &SeatChannel::onDataSent, Qt::QueuedConnection);
    // The connection keeps the place its lobby had in the pool; one pushed out before its thread
    // came ends at the first check, and one pushed out later at once rather than at its next time
    // limit.
    if (m_pending && !m_pending->handOver(m_id, &m_evicted, [this] {
            QMetaObject::invokeMethod(this, [this] { emit checkNeeded(); }, Qt::QueuedConnection);
        })) {
        m_evicted = true;
        m_pending = nullptr;
    }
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
    if (m_pending) {
        m_pending->leave(m_id);
        m_pending = nullptr;
    }
}

bool SeatChannel::isClosing() const
{
    return m_closing || (m_live && !m_live->load());
}

bool SeatChannel::check()
{
    if (!m_socket)
        return false;
    if (m_parseError) {
        logEnd("parsedError");
        return false;
    }
    if (m_broken) {
        logEnd("link broken");
        return false;
    }
    if (m_closing)
        return false;
    if (m_evicted.load() && !m_started.load()) {
        // A seat's login that arrived before the push-out was noticed is still judged: the seat
        // sent it while the connection held its place.
        receiveWaiting();
        if (!m_started.load()) {
            logEnd("unadmitted closed for a newer one");
            return false;
        }
    }
    const qint64 t = m_now();
    if (t - m_lastReceive > LinkSilentMs) {
        logEnd("host overtime");
        return false;
    }
    if (!m_started.load() && t - m_createdAt > AdmitWithinMs) {
        logEnd("login overtime");
        return false;
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        logEnd("ConnectedState not");
        return false;
    }
    if (t - m_lastSend > KeepAliveAfterMs) {
        BasicCommand keepAlive;
        keepAlive.head.type = KeepAlive;
        if (keepAlive.write() && !writeFrame(keepAlive.data, keepAlive.length))
            return false;
        m_lastSend = t;
    }
    return true;
}

void SeatChannel::logEnd(const char *reason)
{
    if (m_connectionLog && !m_started.load())
        m_connectionLog->write(UnadmittedLogKind, m_peerAddr, QStringLiteral("%1 %2").arg(QLatin1String(reason)).arg(m_id));
    else
        qDebug() << reason << m_id;
}

int SeatChannel::msUntilCheck() const
{
    const qint64 t = m_now();
    // check ends the link once a limit is passed by a millisecond.
    qint64 due = std::min(m_lastReceive + LinkSilentMs, m_lastSend + KeepAliveAfterMs) + 1;
    if (!m_started.load())
        due = std::min(due, m_createdAt + AdmitWithinMs + 1);
    return int(std::max<qint64>(1, std::min<qint64>(due - t, m_maxCheckWaitMs)));
}

void SeatChannel::setJudging(bool judging)
{
    // Serving connections are never pushed out. One pushed out already (its login was read after
    // that) is judged all the same: the pool no longer holds it.
    if (m_pending)
        m_pending->setServing(m_id, judging);
}

void SeatChannel::closeLink()
{
    m_closing = true;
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
    ++m_malformed;
    // A seat's first frame is its login: a connection that opens with anything unreadable is
    // not a seat.
    if (!m_started.load())
        closeLink();
}

void SeatChannel::receiveBytes(const uint8_t *bytes, int count)
{
    if (m_parseError || !m_framer || count <= 0)
        return;
    m_lastReceive = m_now();
    if (!feedFrames(*m_framer, m_parse, bytes, count, m_worker, this, &m_framesIn)) {
        m_parseError = true;
        emit checkNeeded();
    }
    // A peer whose frames are mostly unreadable is dropped; one odd frame among good ones is not.
    if (m_malformed >= GarbageFrameLimit && 2 * m_malformed > m_framesIn) {
        logEnd(qPrintable(QStringLiteral("garbage only %1/%2").arg(m_malformed).arg(m_framesIn)));
        closeLink();
    }
}

void SeatChannel::onReceive()
{
    if (!m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    receiveBytes(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
}

void SeatChannel::receiveWaiting()
{
    // Reads what the operating system holds for the socket (without waiting) and emits readyRead,
    // which hands it to onReceive.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->waitForReadyRead(0);
}

void SeatChannel::onError(QAbstractSocket::SocketError)
{
}

bool SeatChannel::writeFrame(const uint8_t *frame, int length)
{
    if (!m_socket || m_broken || !frame || length <= 0 || length > 0xFFFF)
        return false;
    QByteArray out;
    out.reserve(2 + length);
    out.append(static_cast<char>((length >> 8) & 0xFF));
    out.append(static_cast<char>(length & 0xFF));
    out.append(reinterpret_cast<const char *>(frame), length);
    const qint64 written = m_socket->write(out);
    if (written != out.size()) {
        qDebug() << "write unfinished" << written << length;
        m_broken = true;
        emit checkNeeded();
        return false;
    }
    m_socket->flush();
    m_lastSend = m_now();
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
    const bool connected = m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
    bool freed = false;
    while (FrameRecord *record = m_frames.pop()) {
        if (connected && !m_broken)
            writeFrame(record->data, record->length);
        delete record;
        freed = true;
    }
    // The sender may be asleep on a full ring.
    if (freed)
        m_wake.ring();
}

void SeatChannel::attachSeat(const SeatBoxes &seatBoxes, SeatPosition position)
{
    m_boxes = seatBoxes;
    m_seatPosition = position;
    // The commands of this link carry the number its seat's direct queue was opened with, which
    // the central's questions on that queue are matched against.
    m_links = seatBoxes.direct ? seatBoxes.direct->linkNumber() : m_links + 1;
}

void SeatChannel::start(FlushGate *gate, ISeatClocker *clock)
{
    if (m_started.load() || !m_boxes.isComplete())
        return;
    leavePending();
    m_flushLimit = gate;
    m_hostClock = clock;
    m_started = true;
    hangWake(true);
    m_sender = std::thread([this] { sendLoop(); });
}

void SeatChannel::hangWake(bool on)
{
    if (on) {
        m_boxes.direct->attachWake(&m_wake);
        m_boxes.coopName->attachWake(&m_wake);
        m_boxes.state->attachWake(&m_wake);
        m_boxes.signIn->attachWake(&m_wake);
        m_boxes.vorelind->attachWake(&m_wake);
    } else {
        m_boxes.direct->detachWake(&m_wake);
        m_boxes.coopName->detachWake(&m_wake);
        m_boxes.state->detachWake(&m_wake);
        m_boxes.signIn->detachWake(&m_wake);
        m_boxes.vorelind->detachWake(&m_wake);
    }
}

bool SeatChannel::pushFrame(FrameRecord *record)
{
    if (!record)
        return false;
    while (!m_frames.push(record)) {
        if (!m_started.load()) {
            delete record;
            return false;
        }
        m_wake.wait(m_idleWait);
    }
    emit dataSent();
    return true;
}

void SeatChannel::sendLoop()
{
    bool holding = false;
    if (m_flushLimit) {
        while (m_started.load() && !(holding = m_flushLimit->tryAcquire(&m_wake)))
            m_wake.wait(m_idleWait);
        if (!holding)
            m_flushLimit->forget(&m_wake);
    }
    bool confirmed = false;
    while (m_started.load()) {
        if (!m_frames.hasRoom()) {
            m_wake.wait(m_idleWait);
            continue;
        }
        if (BasicCommand *direct = m_boxes.direct->take()) {
            FrameRecord *record = FrameRecord::takeFrom(*direct);
            delete direct;
            pushFrame(record);
            continue;
        }
        BasicCommand *kept = m_boxes.coopName->take();
        if (!kept)
            kept = m_boxes.state->take();
        if (!kept)
            kept = m_boxes.signIn->take();
        if (!kept)
            kept = m_boxes.vorelind->take();
        if (kept) {
            if (!kept->data || kept->length <= 0) {
                m_wake.wait(EmptyFramePause);
                continue;
            }
            pushFrame(FrameRecord::copyOf(*kept));
            continue;
        }
        if (!confirmed) {
            // The backlog is out: free the token for the next seat and tell this one with the
            // host clock, so it knows everything queued before its login has arrived.
            if (holding) {
                m_flushLimit->release();
                holding = false;
            }
            confirmed = true;
            BasicInt64Command confirm;
            confirm.head.type = LoginConfirm;
            confirm.value = m_hostClock ? m_hostClock->clockMSecs() : 0;
            if (confirm.write())
                pushFrame(FrameRecord::takeFrom(confirm));
            continue;
        }
        m_wake.wait(m_idleWait);
    }
    if (holding)
        m_flushLimit->release();
}

void SeatChannel::stop()
{
    if (!m_started.exchange(false))
        return;
    m_wake.ring();
    if (m_sender.joinable())
        m_sender.join();
    // Taken down before the worker frees the seat, so that a new link of the seat hangs its own.
    hangWake(false);
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        onDataSent();
        // Whatever was posted for this seat right before the link closes (a logout) still goes out.
        while (BasicCommand *last = m_boxes.direct->take()) {
            qDebug() << "immediateCmd f" << last->head.type;
            writeFrame(last->data, last->length);
            delete last;
        }
        m_socket->flush();
    }
    if (m_worker)
        m_worker->onChannelClosed(this);
    m_flushLimit = nullptr;
    m_hostClock = nullptr;
}
