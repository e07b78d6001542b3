#include "files/compensation/CompensationChannel.h"

#include "files/compensation/CompensationCommand.h"
#include "files/compensation/CompensationConst.h"
#include "files/compensation/CompensationDataCommand.h"
#include "files/compensation/CompensationFragmentCommand.h"
#include "files/compensation/CompensationSeriesCommand.h"
#include "files/compensation/CompensationVerifyCommand.h"
#include "files/compensation/ICompensationTrigger.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"
#include "net/framing/ParseBuffer.h"
#include "net/wire/TransVerify.h"

#include <QDebug>
#include <QFile>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>

using namespace Compensation;

namespace {

constexpr int ReadBlock = 16 * 1024;
// Bytes handed to the socket and not yet sent at which the writer waits for bytesWritten: the
// serving thread then waits for ring room, so a slow fetcher never makes the server read ahead.
constexpr qint64 SocketBacklogBytes = 256 * 1024;
// Requests the serving thread takes off the ring ahead of the one it serves; beyond this the
// ring fills and the socket is no longer read (the fetcher is held up by TCP itself).
constexpr size_t MaxPending = InboundCapacity;
// Dropped frames are logged once and then every this many.
constexpr int DropLogEvery = 1000;
// Received bytes the socket keeps before the system holds the fetcher up.
constexpr qint64 SocketReadBufferBytes = 64 * 1024;
constexpr std::chrono::milliseconds IdleWait(IdleWaitMs);

quint32 identityOf(const CompensationCommand &command)
{
    if (command.type() == Series)
        return static_cast<const CompensationSeriesCommand &>(command).identity;
    return static_cast<const CompensationFragmentCommand &>(command).identity;
}

QVector<FilePieceRange> rangesOf(const CompensationCommand &command)
{
    if (command.type() == Series) {
        const auto &series = static_cast<const CompensationSeriesCommand &>(command);
        return {FilePieceRange{series.first, series.last}};
    }
    return static_cast<const CompensationFragmentCommand &>(command).ranges();
}

} // namespace

CompensationChannel::CompensationChannel(int channelNumber, CompensationChannelSetup setup,
                                         const std::atomic<bool> *evicted, qint64 acceptedAt, QObject *parent)
    : QObject(parent), m_number(channelNumber), m_setup(std::move(setup)),
      m_clock(m_setup.clock ? m_setup.clock : monotonicLinkClock()), m_evicted(evicted),
      m_acceptedAt(acceptedAt >= 0 ? acceptedAt : m_clock())
{
    m_inbound.allocate(InboundCapacity);
    m_outbound.allocate(OutboundCapacity);
    connect(this, &CompensationChannel::dataSent, this, &CompensationChannel::onDataSent, Qt::QueuedConnection);
}

CompensationChannel::~CompensationChannel()
{
    close();
}

QVector<FilePieceRange> CompensationChannel::servableRanges(const QVector<FilePieceRange> &requested, quint32 pieceCount)
{
    QVector<FilePieceRange> out;
    for (const FilePieceRange &range : requested) {
        const quint64 first = std::max<quint64>(range.first, 1);
        const quint64 last = std::min<quint64>(range.last, pieceCount);
        if (first <= last)
            out.append({first, last});
    }
    return out;
}

QTcpSocket *CompensationChannel::attach(qintptr socketDescriptor)
{
    m_parse = std::make_unique<ParseBuffer>(FrameLimit, CarryCapacity);
    m_socket = new QTcpSocket;
    connect(m_socket, &QTcpSocket::readyRead, this, &CompensationChannel::onReceive);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &CompensationChannel::onError);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &CompensationChannel::onBytesWritten);
    if (!m_socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        qDebug() << "compensation channel socket" << m_number << m_socket->errorString();
        delete m_socket;
        m_socket = nullptr;
        return nullptr;
    }
    m_socket->setReadBufferSize(SocketReadBufferBytes);
    m_lastRead = m_lastWrite = m_lastDrain = now();
    return m_socket;
}

void CompensationChannel::close()
{
    m_serving = false;
    m_wake.ring();
    if (m_server.joinable())
        m_server.join();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->disconnectFromHost();
        m_socket->close();
        delete m_socket;
        m_socket = nullptr;
    }
    m_parse.reset();
    for (CompensationCommand *command : m_heldBack)
        delete command;
    m_heldBack.clear();
    m_inbound.clear();
    m_outbound.clear();
}

void CompensationChannel::onError(QAbstractSocket::SocketError)
{
}

bool CompensationChannel::keepAlive()
{
    if (m_parseError) {
        qDebug() << "parsedError";
        return false;
    }
    if (evicted()) {
        qDebug() << "compensation idle channel closed for a newer one" << m_number;
        return false;
    }
    if (now() - m_lastRead > OvertimeMs) {
        qDebug() << "host overtime";
        return false;
    }
    // Until it verifies a connection only holds threads and a place among the capped connections:
    // whatever it sends meanwhile, it does not get longer than this.
    if (!m_serving && now() - m_acceptedAt > VerifyWithinMs) {
        qDebug() << "compensation verify overtime" << m_number;
        return false;
    }
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        qDebug() << "ConnectedState not";
        return false;
    }
    if (m_socketFailed)
        return false;
    if (m_socket->bytesToWrite() == 0) {
        m_lastDrain = now();
    } else if (now() - m_lastDrain > OvertimeMs) {
        // The fetcher keeps the link but takes nothing: it holds the serving thread no longer.
        qDebug() << "compensation write stalled" << m_number << m_socket->bytesToWrite();
        return false;
    }
    // Requests that found the ring full, then whatever the socket kept meanwhile.
    if (flushHeldBack() && m_socket->bytesAvailable() > 0)
        onReceive();
    const qint64 at = now();
    if (at - m_lastWrite > KeepAliveMs) {
        static const char keepAliveFrame[2] = {0, 0};
        m_lastWrite = at;
        if (m_socket->write(keepAliveFrame, 2) != 2)
            return false;
        m_socket->flush();
    }
    return true;
}

bool CompensationChannel::flushHeldBack()
{
    bool pushed = false;
    while (!m_heldBack.empty()) {
        if (!m_inbound.push(m_heldBack.front()))
            break;
        m_heldBack.pop_front();
        pushed = true;
    }
    if (pushed)
        m_wake.ring();
    return m_heldBack.empty();
}

void CompensationChannel::onReceive()
{
    if (!m_socket || !m_parse)
        return;
    m_lastRead = now();
    QByteArray bytes;
    // While requests wait for ring room, the socket keeps the rest: TCP holds the fetcher up.
    while (m_socket->bytesAvailable() > 0 && !m_parseError && flushHeldBack()) {
        bytes.resize(ReadBlock);
        const qint64 n = m_socket->read(bytes.data(), ReadBlock);
        if (n <= 0)
            break;
        const bool ok = m_setup.parser->feed(*m_parse, reinterpret_cast<const uint8_t *>(bytes.constData()), int(n),
                                             [this](const uint8_t *frame, int length) { handleFrame(frame, length); });
        if (!ok && !m_parseError) {
            qDebug() << "parse error" << m_number;
            m_parseError = true;
        }
    }
}

void CompensationChannel::handleFrame(const uint8_t *frame, int length)
{
    if (m_parseError)
        return;
    const quint8 type = TypeHeadData::typeOf(frame[0]);
    const bool served = type == Verify || (m_serving && (type == Series || type == Fragment || type == End));
    if (type == KeepAlive || !served) {
        // Keep-alives, the fetcher's own kinds and requests before verification.
        if (type != KeepAlive && m_dropped++ % DropLogEvery == 0)
            qDebug() << "compensation frame dropped" << type << m_number << m_dropped;
        return;
    }
    std::unique_ptr<CompensationCommand> command = CompensationCommand::fromFrame(frame, length);
    if (!command) {
        // A frame of a kind this end reads that does not have that kind's layout: the stream
        // cannot be trusted any more.
        qDebug() << "parse error" << m_number << "type" << type << "length" << length;
        m_parseError = true;
        return;
    }
    if (type == Verify) {
        answerVerify(*command);
        return;
    }
    if (type != End && m_setup.pool)
        m_setup.pool->touch(m_number);
    if (!m_heldBack.empty() || !m_inbound.push(command.get())) {
        m_heldBack.push_back(command.get());
        command.release();
        return;
    }
    command.release();
    m_wake.ring();
}

void CompensationChannel::answerVerify(const CompensationCommand &command)
{
    const auto &verify = static_cast<const CompensationVerifyCommand &>(command);
    const bool accepted = m_setup.verifier && verify.verify(*m_setup.verifier);
    if (accepted && evicted()) {
        // Pushed out for a newer connection a moment before: the host is closing this one.
        return;
    }
    if (accepted && m_setup.pool)
        m_setup.pool->touch(m_number);
    CompensationCommand answer(Connected, accepted ? verify.id : 0);
    if (!answer.write())
        return;
    // Timed before the write: whoever sees the answer sees a channel that counts it as written.
    m_lastWrite = now();
    const qint64 written = m_socket->write(reinterpret_cast<const char *>(answer.buffer.data), answer.buffer.length);
    m_socket->flush();
    if (written != answer.buffer.length) {
        qDebug() << "write unfinished" << written << answer.buffer.length;
        m_socketFailed = true;
        return;
    }
    if (!accepted) {
        qDebug() << "compensation verify refused" << m_number;
        return;
    }
    if (!m_serving.exchange(true))
        m_server = std::thread(&CompensationChannel::serve, this);
}

void CompensationChannel::onBytesWritten()
{
    m_lastDrain = now();
    onDataSent();
}

void CompensationChannel::onDataSent()
{
    m_sendScheduled = false;
    if (!m_socket)
        return;
    if (m_socket->bytesToWrite() == 0)
        m_lastDrain = now();
    bool took = false;
    while (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < SocketBacklogBytes) {
        std::unique_ptr<CompensationCommand> command(m_outbound.pop());
        if (!command)
            break;
        took = true;
        m_lastWrite = now();
        const qint64 written =
            m_socket->write(reinterpret_cast<const char *>(command->buffer.data), command->buffer.length);
        if (written != command->buffer.length) {
            // A frame cut short leaves the stream unreadable: the channel ends.
            qDebug() << "write unfinished" << written << command->buffer.length;
            m_socketFailed = true;
            break;
        }
    }
    if (took) {
        m_socket->flush();
        m_wake.ring();
    }
}

// ---- serving thread ----

void CompensationChannel::markSend()
{
    if (!m_sendScheduled.exchange(true))
        emit dataSent();
}

bool CompensationChannel::markServing(bool serving)
{
    return !m_setup.pool || m_setup.pool->setServing(m_number, serving);
}

bool CompensationChannel::poll(Pending &pending, int servingId, bool *cancelled)
{
    std::unique_ptr<CompensationCommand> command(m_inbound.pop());
    if (!command)
        return false;
    if (command->type() != End) {
        pending.push_back(std::move(command));
        return true;
    }
    if (servingId >= 0 && command->id == servingId) {
        if (cancelled)
            *cancelled = true;
        return true;
    }
    const auto it = std::find_if(pending.begin(), pending.end(),
                                 [&](const std::unique_ptr<CompensationCommand> &p) { return p->id == command->id; });
    if (it != pending.end())
        pending.erase(it);
    return true;
}

void CompensationChannel::serve()
{
    Pending pending;
    while (m_serving) {
        if (pending.empty()) {
            if (!poll(pending, -1, nullptr))
                m_wake.wait(IdleWait);
            continue;
        }
        const CompensationCommand &head = *pending.front();
        const quint32 identity = identityOf(head);
        const quint8 requestId = head.id;
        const QVector<FilePieceRange> requested = rangesOf(head);
        // Serving from here on: a newcomer never pushes the channel out mid-request.
        if (!markServing(true))
            return;
        serveRequest(pending, identity, requestId, requested);
        markServing(false);
    }
}

void CompensationChannel::serveRequest(Pending &pending, quint32 identity, quint8 requestId,
                                       const QVector<FilePieceRange> &requested)
{
    FileStockManager *stocks = m_setup.stocks;
    QFile reader;
    FileStock *stock = stocks ? stocks->acquire(identity, reader) : nullptr;
    if (!stock) {
        if (stocks && stocks->hasOpenStock(identity)) {
            // Every permit is taken: the same request again once this connection has news or a
            // while has passed. Cancels and further requests are taken in meanwhile.
            if (pending.size() < MaxPending)
                poll(pending, -1, nullptr);
            m_wake.wait(IdleWait);
            return;
        }
        // A file this side does not hold, or whose round is ending: nothing will come of it.
        pending.pop_front();
        queueEnd(requestId);
        return;
    }
    pending.pop_front();

    const QVector<FilePieceRange> ranges = servableRanges(requested, stock->pieceCount());
    bool needEnd = true;
    bool stop = false;
    if (reader.isOpen()) {
        for (int i = 0; i < ranges.size() && !stop; ++i) {
            const bool lastRange = i == ranges.size() - 1;
            for (quint64 x = ranges[i].first; x <= ranges[i].last; ++x) {
                if (!waitForRoom(stock)) {
                    stop = true;
                    break;
                }
                const bool last = lastRange && x == ranges[i].last;
                if (stock->isComplete() || stock->testBit(quint32(x))) {
                    if (!sendPiece(*stock, reader, quint32(x), requestId, last)) {
                        stop = true;
                        break;
                    }
                    if (last)
                        needEnd = false;
                }
                bool cancelled = false;
                if (pending.size() < MaxPending)
                    poll(pending, requestId, &cancelled);
                if (cancelled) {
                    stop = true;
                    break;
                }
            }
        }
    }
    reader.close();
    if (needEnd)
        queueEnd(requestId);
    stocks->release(identity);
}

bool CompensationChannel::waitForRoom(const FileStock *stock)
{
    while (m_serving && !stock->isClosing() && !m_outbound.hasRoom())
        m_wake.wait(IdleWait);
    return m_serving && !stock->isClosing();
}

bool CompensationChannel::sendPiece(FileStock &stock, QFile &reader, quint32 piece, quint8 requestId, bool last)
{
    const quint64 offset = FileStock::pieceOffset(piece);
    const int n = FileStock::pieceLength(stock.size(), piece);
    auto command = std::make_unique<CompensationDataCommand>(last, requestId, piece, n);
    if (n <= 0 || !command->isValid() || !reader.seek(qint64(offset)))
        return false;
    char *into = reinterpret_cast<char *>(command->payload());
    qint64 got = reader.read(into, n);
    if (got < 0) {
        qWarning() << "compensation read failed" << stock.identity() << reader.errorString();
        if (m_setup.trigger)
            m_setup.trigger->compensationError(stock.identity());
        return false;
    }
    while (got < n) {
        qDebug() << "Compensation read less" << got << n << "pos" << offset;
        const qint64 more = reader.read(into + got, n - got);
        if (more <= 0)
            break;
        got += more;
    }
    if (got != n)
        return false;
    if (!m_outbound.push(command.get()))
        return false;
    command.release();
    markSend();
    return true;
}

bool CompensationChannel::queueEnd(quint8 requestId)
{
    auto end = std::make_unique<CompensationCommand>(End, requestId);
    if (!end->write())
        return false;
    while (m_serving) {
        if (m_outbound.push(end.get())) {
            end.release();
            markSend();
            return true;
        }
        m_wake.wait(IdleWait);
    }
    return false;
}
