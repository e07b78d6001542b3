#include "files/link/HostChannel.h"

#include "core/ByteCodec.h"
#include "files/link/FileChunkReader.h"
#include "files/link/FileCommands.h"
#include "files/link/FileLinkConst.h"
#include "files/link/FileLinkPath.h"
#include "files/link/FrameText.h"
#include "files/link/HostDownloadContext.h"
#include "files/link/HostUploadContext.h"
#include "files/link/IFtpCallBack.h"
#include "files/link/PublishedUploads.h"
#include "files/link/UploadQuota.h"
#include "net/framing/ParseBase.h"
#include "net/framing/ParseBuffer.h"
#include "net/link/AdmissionPool.h"
#include "net/link/ISeatAddressBook.h"
#include "net/link/SeatChannel.h"
#include "net/wire/TransVerify.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace FileLink;

namespace {

constexpr int ReadBlock = 64 * 1024;
// A stored name gets at most this many numbered variants before the upload is refused.
constexpr int MaxNameVariants = 10000;
// Empty looks at the outbound ring before the socket thread goes back to its event loop.
constexpr int SendSpinRounds = 200;
constexpr std::chrono::microseconds SendSpinTime(500);
// Unsent bytes at which the socket thread hands them to the system without waiting for the ring
// to run dry.
constexpr qint64 SocketFlushBytes = 64 * 1024;
// Bytes the socket thread moves from the ring in one go before it lets its loop run once (what
// the peer sent, the link check, a stop): a fast reader would otherwise keep it for a whole file.
constexpr qint64 SendPassBytes = 256 * 1024;
// Received bytes the socket keeps before the system holds the peer up; the socket thread stops
// reading while the transfer thread is behind.
constexpr qint64 SocketReadBufferBytes = 64 * 1024;
// The transfer thread sleeps at most this long before it looks again at what others change
// (slots of other connections, the host's tables); everything of its own connection rings it.
constexpr std::chrono::milliseconds IdleWait(CheckSliceMs);

FrameRecord *frameOf(FileBasicCommand &command)
{
    if (!command.write())
        return nullptr;
    return FrameRecord::takeFrom(command);
}

// The stored name's numbered variant: report.docx -> report<i>.docx.
QString variantName(const QString &requested, int i)
{
    const QFileInfo info(requested);
    const QString suffix = info.suffix();
    QString name = info.completeBaseName() + QString::number(i);
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

// Writes all of data, continuing short writes; false when a write returns nothing or fails.
bool writeAll(QFile &file, const char *data, qint64 n, const char *warning)
{
    qint64 done = 0;
    while (done < n) {
        const qint64 w = file.write(data + done, n - done);
        if (w <= 0)
            return false;
        if (w < n - done)
            qDebug() << warning << w << n;
        done += w;
    }
    return file.flush();
}

} // namespace

// One upload request that was answered: what the transfer writes and reports.
struct HostChannel::Upload
{
    quint32 requestId = 0;
    int row = 0;
    int column = 0;
    qint64 identity = 0;
    bool seat = false;
    QString path;
    std::unique_ptr<DownloadResumeRecord> record;
    std::unique_ptr<QFile> file;
    HostFileContext::Entry entry;
    bool registered = false;
    quint32 uploadId = 0;
    qint64 lastReport = 0;
    // The quota account, the bytes it reserved and those written since.
    QString quotaKey;
    qint64 reserved = 0;
    qint64 written = 0;
    // The window of the slow-upload floor: its start and the offset then.
    qint64 windowStart = 0;
    quint64 windowOffset = 0;
    // Into the published folder, answered: its file goes when the upload ends before it is whole.
    bool published = false;
};

HostChannel::HostChannel(int channelId, HostChannelSetup setup, const std::atomic<bool> *evicted, QObject *parent)
    : QObject(parent), m_channelId(channelId), m_setup(std::move(setup)),
      m_clock(m_setup.clock ? m_setup.clock : monotonicLinkClock()), m_evicted(evicted)
{
    m_inbound.allocate(InboundCapacity);
    m_outbound.allocate(OutboundCapacity);
    connect(this, &HostChannel::dataSent, this, &HostChannel::onDataSent, Qt::QueuedConnection);
    connect(this, &HostChannel::inboundFreed, this, &HostChannel::onInboundFreed, Qt::QueuedConnection);
}

HostChannel::~HostChannel()
{
    close();
}

QTcpSocket *HostChannel::open(qintptr socketDescriptor)
{
    m_parse = std::make_unique<ParseBuffer>(FrameLimit, CarryInitial);
    m_socket = new QTcpSocket;
    connect(m_socket, &QTcpSocket::readyRead, this, &HostChannel::onReceive);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HostChannel::onBytesWritten);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HostChannel::onError);
    connect(m_socket, &QTcpSocket::disconnected, this, &HostChannel::onDisconnect);
    if (!m_socket->setSocketDescriptor(socketDescriptor)) {
        qDebug() << "ftp host socket" << m_channelId << m_socket->errorString();
        delete m_socket;
        m_socket = nullptr;
        return nullptr;
    }
    m_socket->setReadBufferSize(SocketReadBufferBytes);
    m_peerAddress = SeatChannel::addressText(m_socket->peerAddress());
    m_lastSend = m_lastReceive = m_lastDrain = now();
    m_running = true;
    m_transfer = std::thread(&HostChannel::transferLoop, this);
    return m_socket;
}

void HostChannel::close()
{
    m_running = false;
    m_wake.ring();
    if (m_transfer.joinable())
        m_transfer.join();
    if (m_socket) {
        // Refusals and finishes queued last still reach a client that reads; one that left
        // written bytes untaken gets no wait.
        if (m_socket->state() == QAbstractSocket::ConnectedState && !m_socketFailed) {
            const bool reading = m_socket->bytesToWrite() == 0;
            onDataSent();
            if (reading && m_socket->bytesToWrite() > 0)
                m_socket->waitForBytesWritten(1000);
        }
        m_socket->disconnect(this);
        m_socket->disconnectFromHost();
        m_socket->close();
        delete m_socket;
        m_socket = nullptr;
    }
    m_parse.reset();
    m_front.reset();
    m_heldBack.clear();
    m_inbound.clear();
    m_outbound.clear();
}

void HostChannel::onDisconnect()
{
    qDebug() << "ftp host OnDisconnect";
}

void HostChannel::onError(QAbstractSocket::SocketError)
{
}

bool HostChannel::flushHeldBack()
{
    bool pushed = false;
    while (!m_heldBack.empty()) {
        if (!m_inbound.push(m_heldBack.front().get()))
            break;
        m_heldBack.front().release();
        m_heldBack.pop_front();
        pushed = true;
    }
    if (pushed)
        m_wake.ring();
    // Told again by the transfer thread once it takes a frame off the full ring.
    m_readPaused = !m_heldBack.empty();
    return m_heldBack.empty();
}

void HostChannel::onReceive()
{
    if (!m_socket || !m_parse)
        return;
    QByteArray bytes;
    // While frames wait for ring room the socket keeps the rest: the peer is held up by TCP, and
    // this thread goes back to its loop, where the link check still runs.
    while (m_socket->bytesAvailable() > 0 && !m_parseError && flushHeldBack()) {
        bytes.resize(ReadBlock);
        const qint64 n = m_socket->read(bytes.data(), ReadBlock);
        if (n <= 0)
            break;
        m_lastReceive = now();
        bool pushed = false;
        const bool ok = m_setup.framer->feed(*m_parse, reinterpret_cast<const uint8_t *>(bytes.constData()), int(n),
                                             [this, &pushed](const uint8_t *frame, int length) {
            if (TypeHeadData::typeOf(frame[0]) == KeepAlive)
                return;
            auto *block = static_cast<uint8_t *>(std::malloc(size_t(length)));
            std::memcpy(block, frame, size_t(length));
            std::unique_ptr<FrameRecord> record(new FrameRecord(block, length));
            if (m_heldBack.empty() && m_inbound.push(record.get())) {
                record.release();
                pushed = true;
            } else {
                m_heldBack.push_back(std::move(record));
            }
        });
        if (pushed)
            m_wake.ring();
        if (!ok) {
            qDebug() << "parse error" << m_channelId;
            m_parseError = true;
        }
    }
}

void HostChannel::onInboundFreed()
{
    if (flushHeldBack() && m_socket && m_socket->bytesAvailable() > 0)
        onReceive();
}

void HostChannel::onBytesWritten()
{
    m_lastDrain = now();
    onDataSent();
}

void HostChannel::onDataSent()
{
    m_sendScheduled = false;
    if (!m_socket)
        return;
    bool took = false;
    int idle = 0;
    std::chrono::steady_clock::time_point spinStart;
    qint64 moved = 0;
    if (m_socket->bytesToWrite() == 0)
        m_lastDrain = now();
    while (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < SocketBacklogBytes) {
        if (moved >= SendPassBytes) {
            markSend();
            break;
        }
        std::unique_ptr<FrameRecord> frame(m_outbound.pop());
        if (!frame) {
            // While a stream runs the next frame is a few microseconds away: a short spin saves
            // a round of thread wake-ups per ring's worth of chunks. On a loaded machine a yield
            // can give the core away for long, so the spin is bounded in time as well.
            if (!took || ++idle > SendSpinRounds)
                break;
            if (idle == 1)
                spinStart = std::chrono::steady_clock::now();
            else if (std::chrono::steady_clock::now() - spinStart > SendSpinTime)
                break;
            m_wake.ring();
            std::this_thread::yield();
            continue;
        }
        idle = 0;
        took = true;
        moved += frame->length;
        const qint64 written = m_socket->write(reinterpret_cast<const char *>(frame->data), frame->length);
        if (written != frame->length) {
            // A frame cut short leaves the stream unreadable: the link ends.
            qDebug() << "write unfinished" << written << frame->length;
            m_socketFailed = true;
            break;
        }
        m_lastSend = now();
        if (m_outbound.count() == 0 || m_socket->bytesToWrite() >= SocketFlushBytes)
            m_socket->flush();
    }
    if (took) {
        m_socket->flush();
        m_wake.ring();
    }
}

bool HostChannel::check()
{
    if (m_parseError) {
        qDebug() << "parsedError";
        return false;
    }
    if (m_evicted && m_evicted->load()) {
        qDebug() << "ftp host idle connection closed for a newer one" << m_channelId;
        return false;
    }
    if (m_slotGivenUp) {
        qDebug() << "ftp host stalled download gave its slot up" << m_channelId;
        return false;
    }
    if (now() - m_lastReceive > SilentMs) {
        qDebug() << "host overtime";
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
    } else if (now() - m_lastDrain.load() > SilentMs) {
        // The peer keeps the link but takes nothing: whatever it sends, it holds no slot longer.
        qDebug() << "ftp host write stalled" << m_channelId << m_socket->bytesToWrite();
        return false;
    }
    // Frames a full ring refused, then whatever the socket kept meanwhile.
    if (flushHeldBack() && m_socket->bytesAvailable() > 0)
        onReceive();
    if (m_closeRequested && m_outbound.isEmpty()) {
        qDebug() << "ftp host close after failed write" << m_channelId;
        return false;
    }
    if (now() - m_lastSend > KeepAliveAfterMs) {
        static const char keepAlive[2] = {0, 0};
        if (m_socket->write(keepAlive, 2) != 2)
            return false;
        m_socket->flush();
        m_lastSend = now();
    }
    return true;
}

// ---- transfer thread ----

FrameRecord *HostChannel::front()
{
    if (!m_front) {
        m_front.reset(m_inbound.pop());
        if (m_front && m_readPaused.exchange(false))
            emit inboundFreed();
        if (m_front && m_setup.pool && m_front->length > 3) {
            const quint8 type = frameType(*m_front);
            if (type == DownloadRequest || type == UploadRequest)
                m_setup.pool->touch(m_channelId);
        }
    }
    return m_front.get();
}

bool HostChannel::markServing(bool serving)
{
    return !m_setup.pool || m_setup.pool->setServing(m_channelId, serving);
}

void HostChannel::dropFront()
{
    m_front.reset();
}

bool HostChannel::waitForRoom(bool untilFrame)
{
    // A received frame and the close ring the wake; the slot's waiters and the clock are looked
    // at every slice.
    while (m_running && !m_outbound.hasRoom()) {
        if (untilFrame && front())
            return true;
        if (givesSlotUp())
            return false;
        m_wake.wait(IdleWait);
    }
    return m_running;
}

bool HostChannel::givesSlotUp()
{
    if (!m_holdsSlot || now() - m_lastDrain.load() <= StalledDownloadMs
        || !m_setup.downloads->isWaitedFor(m_slotFolder))
        return false;
    m_slotGivenUp = true;
    return true;
}

bool HostChannel::fromLinkedSeat() const
{
    return m_setup.seats && m_setup.seats->isLinkedAddress(m_peerAddress);
}

void HostChannel::markSend()
{
    if (!m_sendScheduled.exchange(true))
        emit dataSent();
}

bool HostChannel::queue(FrameRecord *frame)
{
    std::unique_ptr<FrameRecord> owned(frame);
    if (!owned || !waitForRoom())
        return false;
    if (!m_outbound.push(owned.get()))
        return false;
    owned.release();
    markSend();
    return true;
}

bool HostChannel::queueFinish(quint32 requestId, quint8 code)
{
    FileFinishCommand finish(requestId, code);
    return queue(frameOf(finish));
}

bool HostChannel::queueBasic(quint8 type, quint32 requestId)
{
    FileBasicCommand command(type, requestId);
    return queue(frameOf(command));
}

void HostChannel::transferLoop()
{
    while (m_running && !m_slotGivenUp) {
        bool worked = downloadStep();
        if (worked)
            m_setup.downloads->stopWaiting(m_channelId);
        else
            worked = uploadStep();
        FrameRecord *frame = front();
        if (frame && frame->length > 3) {
            const quint8 type = frameType(*frame);
            if (type == DownloadRequest || type == UploadRequest)
                frame = nullptr;
        }
        if (frame) {
            // Nothing waits for any other frame here (a late finish, a stray chunk, a response).
            dropFront();
            continue;
        }
        if (!worked)
            m_wake.wait(IdleWait);
    }
    m_setup.downloads->stopWaiting(m_channelId);
    m_setup.uploads->release(m_channelId);
}

bool HostChannel::readRequest(const FrameRecord &frame, FileRequestCommand &request) const
{
    request.lend(frame.data, frame.length);
    const bool ok = request.read();
    request.detach();
    if (!ok)
        return false;
    return m_setup.verifier && m_setup.verifier->verify(request.challenge.data(), request.tag.data());
}

quint8 HostChannel::seatRefusal(const FileRequestCommand &request, const QString &folder) const
{
    const qint64 batch = m_setup.uploads->uploadBatch();
    if (batch <= 0 || folder != QString::number(batch))
        return FinishBatchRefused;
    if (m_setup.seats && m_setup.seats->isSessionRunning()
        && m_setup.seats->linkedAddress(request.row, request.column) != m_peerAddress)
        return FinishBatchRefused;
    return 0;
}

bool HostChannel::downloadStep()
{
    FrameRecord *frame = front();
    if (!frame || frame->length <= 3 || frameType(*frame) != DownloadRequest || !m_outbound.hasRoom())
        return false;
    FileRequestCommand request;
    if (!readRequest(*frame, request)) {
        dropFront();
        queueFinish(request.id, FinishVerifyFailed);
        return true;
    }
    const quint32 id = request.id;
    const QString folder = request.folder.toString();
    const QString name = request.name.toString();
    const bool seat = request.row != 0 || request.column != 0;
    quint8 refusal = 0;
    if (!FileLinkPath::isPlainComponent(folder, true) || !FileLinkPath::isPlainComponent(name, false)
        || (seat && (request.row == 0 || request.column == 0)) || request.row > SeatGridSide
        || request.column > SeatGridSide)
        refusal = FinishUnavailable;
    else if (seat)
        refusal = seatRefusal(request, folder);
    else if (!folder.isEmpty() && folder != QLatin1String("Team") && folder != QLatin1String("Announcement"))
        refusal = FinishUnavailable;
    if (refusal) {
        qDebug() << "ftp download refused" << m_channelId << refusal;
        dropFront();
        queueFinish(id, refusal);
        return true;
    }

    QString directory;
    QString sub;
    QString path;
    if (seat) {
        directory = QDir::cleanPath(m_setup.collectionDir + QLatin1Char('/') + folder);
        sub = m_setup.seatPattern.arg(request.row).arg(request.column);
        path = FileLinkPath::joinInside(m_setup.collectionDir, folder + QLatin1Char('/') + sub, name);
    } else {
        directory = m_setup.publishedDir;
        sub = folder;
        path = FileLinkPath::joinInside(m_setup.publishedDir, folder, name);
    }
    // A file as small as a seat chart goes without a slot; a larger one waits for one of its
    // folder's (the request stays at the front and is tried again).
    const bool slotted = !path.isEmpty() && QFileInfo(path).size() > SlotFreeBytes;
    if (slotted && !m_setup.downloads->tryAcquire(folder, m_channelId, m_peerAddress, fromLinkedSeat()))
        return false;
    m_slotFolder = folder;
    m_holdsSlot = slotted;
    const auto releaseSlot = [this] {
        if (m_holdsSlot)
            m_setup.downloads->release(m_slotFolder, m_peerAddress);
        m_holdsSlot = false;
    };

    HostFileContext::Entry entry;
    if (path.isEmpty() || !m_setup.files->openDownload(path, entry)) {
        releaseSlot();
        dropFront();
        queueFinish(id, FinishUnavailable);
        return true;
    }

    DownloadResumeRecord record(directory, sub, name);
    record.load();
    record.close();
    if (!slotted && record.totalSize > quint64(SlotFreeBytes)) {
        // The record counts more than the file held when its size was read: a slot all the same.
        if (!m_setup.downloads->tryAcquire(folder, m_channelId, m_peerAddress, fromLinkedSeat())) {
            m_setup.files->closeDownload(path);
            return false;
        }
        m_holdsSlot = true;
    }
    quint64 start = 0;
    quint8 code = 0;
    const bool resume = request.value > 0 || request.flag == 1;
    if (resume) {
        for (int i = 0; i < Md5Size && !code; ++i) {
            if (request.md5[size_t(i)] != record.md5[size_t(i)]) {
                qDebug() << "not equal md5" << i << request.md5[size_t(i)] << record.md5[size_t(i)];
                code = FinishHashDiffers;
            }
        }
        for (int i = 0; i < Sha256Size && !code; ++i) {
            if (request.sha256[size_t(i)] != record.sha256[size_t(i)]) {
                qDebug() << "not equal sha256" << i << request.sha256[size_t(i)] << record.sha256[size_t(i)];
                code = FinishHashDiffers;
            }
        }
        start = request.value;
    }
    QFile file(path);
    if (!code && (start > record.totalSize || !file.open(QIODevice::ReadOnly) || !file.seek(qint64(start))))
        code = FinishUnavailable;
    if (!code && resume)
        qDebug() << "host download seek" << start << true << start / ChunkDataSize;
    dropFront();
    if (code) {
        m_setup.files->closeDownload(path);
        releaseSlot();
        queueFinish(id, code);
        return true;
    }

    FileResponseCommand response;
    response.id = id;
    response.value = record.totalSize;
    response.md5 = record.md5;
    response.sha256 = record.sha256;
    // Serving from here on: a newcomer never pushes the connection out mid-stream.
    if (queue(frameOf(response)) && markServing(true)) {
        streamDownload(id, file, start, record.totalSize, entry);
        markServing(false);
    }
    file.close();
    m_setup.files->closeDownload(path);
    releaseSlot();
    return true;
}

void HostChannel::streamDownload(quint32 requestId, QFile &file, quint64 start, quint64 total,
                                 const HostFileContext::Entry &entry)
{
    FileChunkReader reader(file, start, total);
    while (m_running && !reader.done()) {
        if (FrameRecord *waiting = front()) {
            const quint8 type = waiting->length > 3 ? frameType(*waiting) : KeepAlive;
            if (type != DownloadRequest && type != UploadRequest)
                dropFront();
            return;
        }
        if (entry->claimed) {
            queueFinish(requestId, FinishClaimed);
            return;
        }
        if (!m_outbound.hasRoom()) {
            // The peer's next frame ends the download even while the ring stays full.
            if (!waitForRoom(true))
                return;
            continue;
        }
        FrameRecord *chunk = reader.next();
        if (!chunk) {
            queueFinish(requestId, FinishIoFailed);
            return;
        }
        if (!queue(chunk))
            return;
    }
}

bool HostChannel::uploadStep()
{
    FrameRecord *frame = front();
    if (!frame || frame->length <= 3 || frameType(*frame) != UploadRequest || !m_outbound.hasRoom())
        return false;
    FileRequestCommand request;
    if (!readRequest(*frame, request)) {
        dropFront();
        queueFinish(request.id, FinishVerifyFailed);
        return true;
    }
    const QString folder = request.folder.toString();
    const QString requested = request.name.toString();
    if (const quint8 refusal = uploadRefusal(request, folder, requested)) {
        qDebug() << "ftp upload refused" << m_channelId << refusal;
        dropFront();
        queueFinish(request.id, refusal);
        return true;
    }

    if (!m_setup.uploads->admit(m_channelId, request.row, request.column))
        return false;

    Upload upload;
    upload.requestId = request.id;
    upload.row = request.row;
    upload.column = request.column;
    upload.seat = request.row != 0 || request.column != 0;
    upload.identity = upload.seat ? folder.toLongLong() : 0;
    QString stored;
    bool waitForPath = false;
    const quint8 code = openStored(upload, request, folder, stored, waitForPath);
    if (waitForPath) {
        // Another transfer writes the file or the central claims it: retried until it frees.
        m_setup.uploads->release(m_channelId);
        return false;
    }
    dropFront();
    if (code) {
        queueFinish(upload.requestId, code);
        finishUpload(upload);
        return true;
    }
    receiveUpload(upload, folder, requested, stored);
    finishUpload(upload);
    return true;
}

quint8 HostChannel::uploadRefusal(const FileRequestCommand &request, const QString &folder,
                                  const QString &requested) const
{
    const bool seat = request.row != 0 || request.column != 0;
    const bool session = m_setup.seats && m_setup.seats->isSessionRunning();
    quint8 refusal = 0;
    if (!FileLinkPath::isPlainComponent(folder, true) || !FileLinkPath::isPlainComponent(requested, false)
        || (seat && (request.row == 0 || request.column == 0)) || request.row > SeatGridSide
        || request.column > SeatGridSide)
        refusal = FinishUnavailable;
    else if (seat)
        refusal = session ? seatRefusal(request, folder) : quint8(FinishBatchRefused);
    else if (!session || !m_setup.seats->isLinkedAddress(m_peerAddress))
        // Into the published folder only during a session and only from a linked seat's address.
        refusal = FinishUnavailable;
    if (!refusal && request.value > quint64(std::numeric_limits<qint64>::max()))
        refusal = FinishUnavailable;
    if (!refusal && !fitsAboveReserve(request, folder, requested))
        refusal = FinishUnavailable;
    if (!refusal && !seat && m_setup.published && !m_setup.published->admit(m_peerAddress, folder))
        // Refused before anything is written: a folder beyond the address's few gets no file.
        refusal = FinishUnavailable;
    return refusal;
}

bool HostChannel::fitsAboveReserve(const FileRequestCommand &request, const QString &folder,
                                   const QString &requested) const
{
    if (!m_setup.quota || request.value == 0)
        return true;
    const bool seat = request.row != 0 || request.column != 0;
    const QString base = seat ? m_setup.collectionDir : m_setup.publishedDir;
    const QString relative =
        seat ? folder + QLatin1Char('/') + m_setup.seatPattern.arg(request.row).arg(request.column) : folder;
    const QString path = FileLinkPath::joinInside(base, relative, requested);
    if (path.isEmpty())
        return true;
    // Nothing to resume where the folder is missing: the whole declared size must fit before the
    // folder is made. Otherwise only a disk already at its floor refuses here; the reservation
    // weighs what is left to send.
    const qint64 needed = QFileInfo::exists(QFileInfo(path).absolutePath()) ? 0 : qint64(request.value);
    return m_setup.quota->fitsAboveReserve(needed, m_setup.quota->freeBytes(base));
}

quint8 HostChannel::openStored(Upload &upload, const FileRequestCommand &request, const QString &folder,
                               QString &stored, bool &waitForPath)
{
    const bool seat = upload.seat;
    const QString requested = request.name.toString();
    stored = requested;
    const QString directory = seat ? QDir::cleanPath(m_setup.collectionDir + QLatin1Char('/') + folder)
                                   : m_setup.publishedDir;
    const QString sub = seat ? m_setup.seatPattern.arg(upload.row).arg(upload.column) : folder;
    const QString base = seat ? m_setup.collectionDir : m_setup.publishedDir;
    const QString relative = seat ? folder + QLatin1Char('/') + sub : folder;

    const QString quotaKey = seat ? QStringLiteral("seat %1 %2").arg(upload.row).arg(upload.column)
                                  : QStringLiteral("address ") + m_peerAddress;
    for (int i = 1;; ++i) {
        if (i > MaxNameVariants)
            return FinishUnavailable;
        upload.path = FileLinkPath::joinInside(base, relative, stored);
        if (upload.path.isEmpty() || !FileLinkPath::isPlainComponent(stored, false))
            return FinishUnavailable;
        if (!m_setup.files->openUpload(upload.path, upload.entry)) {
            if (request.flag == 1) {
                waitForPath = true;
                return 0;
            }
            stored = variantName(requested, i);
            continue;
        }
        upload.registered = true;
        upload.record = std::make_unique<DownloadResumeRecord>(directory, sub, stored);
        // Reading the sidecar makes an empty one where there was none; a refused upload leaves none.
        const bool hadSidecar = QFileInfo::exists(upload.record->metaPath());
        upload.record->load();
        const bool fresh = upload.record->totalSize == 0 || upload.record->offset == 0;
        const bool same = upload.record->md5 == request.md5 && upload.record->sha256 == request.sha256;
        if ((fresh || same) && !reserveQuota(upload, fresh ? qint64(request.value) : 0, quotaKey)) {
            // Nothing is stored for a seat past its quota or into the disk's last free space.
            qDebug() << "ftp upload over quota or free space" << m_channelId << request.value;
            if (!hadSidecar) {
                const QString sidecar = upload.record->metaPath();
                upload.record.reset();
                QFile::remove(sidecar);
            }
            return FinishUnavailable;
        }
        if (fresh) {
            upload.record->setHashes(request.md5.data(), request.sha256.data());
            upload.record->totalSize = request.value;
            upload.record->offset = 0;
            if (!upload.record->save())
                return FinishIoFailed;
            qDebug() << "new upload" << upload.path;
        } else if (!same) {
            upload.record.reset();
            m_setup.files->closeUpload(upload.path);
            upload.registered = false;
            if (request.flag == 1)
                return FinishHashDiffers;
            stored = variantName(requested, i);
            continue;
        }
        return openUploadFile(upload, request.value) ? 0 : quint8(FinishUnavailable);
    }
}

bool HostChannel::openUploadFile(Upload &upload, quint64 declared)
{
    upload.file = std::make_unique<QFile>(upload.path);
    bool opened = upload.file->open(QIODevice::ReadWrite);
    if (opened && declared > 0 && upload.record->offset == 0 && !upload.file->resize(qint64(declared)))
        opened = false;
    if (opened && upload.record->offset > 0 && !upload.file->seek(qint64(upload.record->offset)))
        opened = false;
    if (!opened)
        upload.file.reset();
    return opened;
}

void HostChannel::receiveUpload(Upload &upload, const QString &folder, const QString &requested,
                                const QString &stored)
{
    FileResponseCommand response;
    response.id = upload.requestId;
    response.value = upload.record->offset;
    response.text.setText(stored);
    qDebug() << "file upload response" << upload.path;
    if (!queue(frameOf(response)))
        return;
    if (!upload.seat && m_setup.published) {
        upload.published = true;
        m_setup.published->enter(m_peerAddress, folder, upload.path, *m_setup.files);
    }
    // An empty file is stored with its response: no chunk will come for it.
    const bool empty = upload.record->totalSize == 0;
    const bool complete = upload.record->isComplete() || empty;
    if (upload.seat) {
        const quint8 status = complete ? StatusComplete : StatusTransferring;
        upload.uploadId = m_setup.callback->uploadStarted(
            upload.row, upload.column, upload.identity, requested, stored,
            hexOf(upload.record->md5.data(), Md5Size), hexOf(upload.record->sha256.data(), Sha256Size), status,
            upload.record->offset, upload.record->totalSize);
        if (upload.uploadId != 0) {
            m_setup.callback->uploadProgress(upload.uploadId, status, qint64(upload.record->offset));
            upload.lastReport = now();
        }
        if (complete)
            upload.uploadId = 0;
    }
    if (empty) {
        queueFinish(upload.requestId, FinishComplete);
    } else if (!complete && markServing(true)) {
        transferUpload(upload);
        markServing(false);
    }
}

bool HostChannel::reserveQuota(Upload &upload, qint64 declared, const QString &key)
{
    // A fresh upload brings what it declares; a resumed one the rest of what its sidecar holds.
    const qint64 remaining =
        declared > 0 ? declared : qint64(upload.record->totalSize) - qint64(upload.record->offset);
    if (remaining < 0)
        return false;
    if (!m_setup.quota)
        return true;
    const qint64 free = m_setup.quota->freeBytes(QFileInfo(upload.path).absolutePath());
    if (!m_setup.quota->reserve(key, remaining, free))
        return false;
    upload.quotaKey = key;
    upload.reserved = remaining;
    return true;
}

bool HostChannel::tooSlow(Upload &upload)
{
    const qint64 t = now();
    if (t - upload.windowStart < SlowUploadWindowMs)
        return false;
    const quint64 moved = upload.record->offset - upload.windowOffset;
    upload.windowStart = t;
    upload.windowOffset = upload.record->offset;
    return qint64(moved) * 1000 < SlowUploadFloorBytesPerSecond * SlowUploadWindowMs;
}

void HostChannel::report(Upload &upload, quint8 status)
{
    if (upload.uploadId != 0)
        m_setup.callback->uploadProgress(upload.uploadId, status, qint64(upload.record->offset));
}

void HostChannel::transferUpload(Upload &upload)
{
    bool paused = false;
    HostUploadContext &uploads = *m_setup.uploads;
    upload.windowStart = now();
    upload.windowOffset = upload.record->offset;
    while (m_running) {
        bool told = false;
        if (!paused && tooSlow(upload) && uploads.yield(m_channelId)) {
            // Slower than the floor for a whole window while others wait: it gives way and goes
            // on once its turn comes again.
            qDebug() << "ftp upload too slow, gives way" << m_channelId << upload.path;
            paused = true;
            queueBasic(Pause, upload.requestId);
            report(upload, StatusPaused);
            told = true;
        } else if (uploads.isRestricted() || paused) {
            const bool restricted = uploads.isRestricted();
            const quint8 cell = upload.seat ? uploads.activeCell(upload.row, upload.column) : 0;
            if (paused) {
                if ((!restricted || (upload.seat && cell == SeatMayUpload))
                    && uploads.admit(m_channelId, upload.row, upload.column)) {
                    paused = false;
                    queueBasic(Resume, upload.requestId);
                    report(upload, StatusTransferring);
                    told = true;
                    upload.windowStart = now();
                    upload.windowOffset = upload.record->offset;
                }
            } else if (!upload.seat || cell == SeatPaused) {
                paused = true;
                queueBasic(Pause, upload.requestId);
                uploads.pause(m_channelId);
                report(upload, StatusPaused);
                told = true;
            }
        }
        if (upload.seat && upload.identity != 0 && uploads.uploadBatch() != upload.identity) {
            queueFinish(upload.requestId, FinishBatchRefused);
            report(upload, StatusStopped);
            upload.uploadId = 0;
            return;
        }
        if (upload.entry->claimed) {
            queueFinish(upload.requestId, FinishClaimed);
            report(upload, FinishClaimed);
            upload.uploadId = 0;
            return;
        }
        FrameRecord *frame = front();
        if (!frame) {
            if (!told)
                m_wake.wait(IdleWait);
            continue;
        }
        const quint8 type = frameType(*frame);
        if ((type == Chunk || type == LastChunk) && frame->length >= ChunkHeaderSize) {
            if (type == LastChunk && !waitForRoom())
                return;
            const qint64 n = frame->length - ChunkHeaderSize;
            if (upload.record->offset + quint64(n) > upload.record->totalSize) {
                // More than the request declared: nothing past it is written.
                qWarning() << "upload past its declared size" << upload.path << upload.record->totalSize;
                dropFront();
                m_closeRequested = true;
                queueFinish(upload.requestId, FinishUnavailable);
                report(upload, StatusStopped);
                upload.uploadId = 0;
                return;
            }
            const bool written = writeAll(*upload.file, reinterpret_cast<const char *>(frame->data + ChunkHeaderSize), n,
                                          type == Chunk ? "writeLen upload host 1 warn" : "writeLen upload host 2 warn");
            dropFront();
            if (written) {
                upload.record->offset += quint64(n);
                upload.written += n;
                if (!upload.record->saveOffset()) {
                    qWarning() << "upload sidecar write failed" << upload.path;
                    m_closeRequested = true;
                    queueFinish(upload.requestId, FinishIoFailed);
                    report(upload, FinishIoFailed);
                    upload.uploadId = 0;
                    return;
                }
                if (type == LastChunk) {
                    qDebug() << "upload writed end";
                    qDebug() << "upload last" << upload.path;
                    report(upload, StatusComplete);
                    upload.uploadId = 0;
                    queueFinish(upload.requestId, FinishComplete);
                    return;
                }
                if (now() - upload.lastReport > ReportEveryMs) {
                    report(upload, StatusProgress);
                    upload.lastReport = now();
                }
                continue;
            }
            qWarning() << "upload write failed" << upload.path;
            m_closeRequested = true;
            queueFinish(upload.requestId, FinishIoFailed);
            report(upload, FinishIoFailed);
            upload.uploadId = 0;
            return;
        }
        if (type == Finish) {
            FileFinishCommand finish;
            finish.lend(frame->data, frame->length);
            const bool ok = finish.read();
            finish.detach();
            dropFront();
            if (ok)
                report(upload, finish.code);
            upload.uploadId = ok ? 0 : upload.uploadId;
            return;
        }
        // Anything else ends the upload; the transfer loop discards the frame.
        return;
    }
}

void HostChannel::finishUpload(Upload &upload)
{
    if (upload.uploadId != 0 && upload.record)
        report(upload, StatusStopped);
    upload.uploadId = 0;
    if (upload.file)
        upload.file->close();
    upload.file.reset();
    // Nobody resumes a published upload (a seat sends its next report under a new name): what one
    // gave up would stay there as a file of zeros.
    const bool abandoned = upload.published && upload.record && upload.record->totalSize > 0
                           && !upload.record->isComplete();
    upload.record.reset();
    if (abandoned) {
        m_setup.published->forget(upload.path);
        PublishedUploads::remove(upload.path);
    }
    if (upload.registered)
        m_setup.files->closeUpload(upload.path);
    upload.registered = false;
    if (m_setup.quota && !upload.quotaKey.isEmpty())
        m_setup.quota->settle(upload.quotaKey, upload.reserved, upload.written);
    upload.quotaKey.clear();
    m_setup.uploads->release(m_channelId);
}
