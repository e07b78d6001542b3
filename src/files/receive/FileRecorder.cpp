#include "files/receive/FileRecorder.h"

#include "files/distribute/PieceHeader.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"
#include "net/udp/PieceItem.h"
#include "net/udp/TransUdper.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>

#include <map>
#include <memory>

namespace {

// The file whose pieces are being written: its stock, the recorder's own handle on it and the
// pieces held back, by piece number.
struct CurrentFile
{
    quint32 identity = 0;
    FileStock *stock = nullptr;
    QFile handle;
    bool writable = false;
    std::map<quint32, std::unique_ptr<PieceItem>> held;

    bool isSet() const { return stock != nullptr; }

    void forget()
    {
        held.clear();
        if (handle.isOpen())
            handle.close();
        stock = nullptr;
        identity = 0;
        writable = false;
    }
};

// Writes one piece unless the stock has it already; on success the piece counts as held.
void writePiece(CurrentFile &file, quint32 piece, const PieceItem &item, const char *warnTag)
{
    FileStock &stock = *file.stock;
    if (!file.writable || stock.testBit(piece))
        return;
    const qint64 expected = item.length - PieceHeader::HeaderSize;
    const char *data = reinterpret_cast<const char *>(item.block) + PieceHeader::HeaderSize;
    if (!file.handle.seek(qint64(PieceHeader::pieceOffset(piece))))
        return;
    qint64 written = file.handle.write(data, expected);
    if (written < 0)
        return;
    if (written < expected) {
        qWarning() << warnTag << written << expected;
        while (written < expected) {
            const qint64 more = file.handle.write(data + written, expected - written);
            if (more <= 0)
                break;
            written += more;
        }
    }
    if (written != expected || !file.handle.flush())
        return;
    stock.setBit(piece);
    stock.addReceivedBytes(quint64(expected));
    stock.digest().pieceWritten(stock, piece, data, int(expected), FileRecorder::DigestReadBackPieces);
}

void writeAllHeld(CurrentFile &file)
{
    if (!file.isSet())
        return;
    for (auto &entry : file.held)
        writePiece(file, entry.first, *entry.second, "writeLen 1 warn");
    file.held.clear();
}

// With the window full, the held pieces from the lowest number up to two above it go to disk.
void writeWindow(CurrentFile &file, quint32 &lowest)
{
    auto it = file.held.begin();
    while (it != file.held.end() && it->first <= lowest + 2) {
        writePiece(file, it->first, *it->second, "writeLen 2 warn");
        it = file.held.erase(it);
    }
    if (!file.held.empty())
        lowest = file.held.begin()->first;
}

bool sameHost(const QHostAddress &central, const QString &sender)
{
    return !central.isNull() && central.isEqual(QHostAddress(sender), QHostAddress::ConvertV4MappedToIPv4);
}

} // namespace

FileRecorder::FileRecorder(TransUdper *udper, QObject *parent) : QThread(parent), m_udper(udper)
{
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &FileRecorder::onFlushEnd);
    // A report that comes late, for a flush the time limit already ended, does not end the next.
    connect(this, &FileRecorder::flushed, this, [this] {
        if (m_flushServed.load() == m_flushAsked.load())
            onFlushEnd();
    }, Qt::QueuedConnection);
}

FileRecorder::~FileRecorder()
{
    stop(false);
}

void FileRecorder::setBacklogProbe(BacklogProbe probe)
{
    if (!m_started.load() && !m_stopping)
        m_backlog = std::move(probe);
}

void FileRecorder::start(FileStockManager *store, const QString &group, const QString &centralAddress)
{
    if (m_started.load() || m_stopping || isRunning())
        return;
    m_drain.store(false);
    m_flushServed.store(m_flushAsked.load());
    m_flushPending = false;
    m_store = store;
    m_group = group;
    m_central = QHostAddress(centralAddress);
    if (!m_backlog && m_udper) {
        TransUdper *udper = m_udper;
        m_backlog = [udper] { return udper->kernelQueuedBytes(); };
    }
    // What an earlier round left in the queue belongs to no file of this one.
    discardQueued();
    m_started.store(true);
    if (m_udper && !m_group.isEmpty()) {
        m_udper->acceptPieces.store(true);
        m_udper->joinGroup(m_group);
    }
    QThread::start(QThread::TimeCriticalPriority);
}

void FileRecorder::stop(bool drain)
{
    if (m_started.load()) {
        m_flushTimer.stop();
        m_flushPending = false;
        // Nothing new arrives once the group is left; what the socket holds was received as well.
        if (m_udper && !m_group.isEmpty())
            m_udper->leaveGroup(m_group);
        m_drain.store(drain);
        m_started.store(false);
        m_stopping = true;
        if (drain)
            return;
    }
    if (!m_stopping)
        return;
    // Also ends a drain under way: what it wrote stays written.
    m_drain.store(false);
    wait();
    m_endMark.joined();
    if (m_udper && !m_group.isEmpty())
        m_udper->acceptPieces.store(false);
    discardQueued();
    m_stopping = false;
}

bool FileRecorder::backlogLeft(bool &waiting, QElapsedTimer &since, int boundMs, const char *what)
{
    const qint64 queued = m_backlog ? m_backlog() : 0;
    if (queued <= 0) {
        waiting = false;
        return false;
    }
    if (!waiting) {
        waiting = true;
        since.start();
    }
    if (since.elapsed() < boundMs)
        return true;
    qWarning() << "FileRecorder" << what << "with" << queued << "bytes still in the socket";
    waiting = false;
    return false;
}

void FileRecorder::discardQueued()
{
    if (!m_udper)
        return;
    while (PieceItem *item = m_udper->pieceQueue().pop())
        delete item;
}

void FileRecorder::tryFlush(int waitMilliseconds)
{
    m_flushPending = true;
    m_flushTimer.setInterval(waitMilliseconds);
    m_flushAsked.fetch_add(1);
    m_flushTimer.start();
}

void FileRecorder::onFlushEnd()
{
    // Reached by whichever comes first, the recorder's report or the time limit; the other one
    // finds nothing pending.
    m_flushTimer.stop();
    if (!m_flushPending)
        return;
    m_flushPending = false;
    if (m_started.load())
        emit flushCompleted();
}

void FileRecorder::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    RingQueue<PieceItem> *queue = m_udper ? &m_udper->pieceQueue() : nullptr;
    CurrentFile current;
    quint32 lowest = 0;
    QElapsedTimer sinceLast;
    sinceLast.start();
    bool backlogWaiting = false;
    QElapsedTimer backlogSince;
    while (m_started.load() || m_drain.load()) {
        std::unique_ptr<PieceItem> item(queue ? queue->pop() : nullptr);
        if (item) {
            sinceLast.restart();
            PieceHeader header;
            if (!header.read(item->block, item->length)) {
                m_malformed.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            if (!sameHost(m_central, item->senderAddress)) {
                m_foreign.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            if (!current.isSet() || header.identity != current.identity) {
                writeAllHeld(current);
                current.forget();
                FileStock *stock = m_store ? m_store->find(header.identity) : nullptr;
                if (!stock)
                    continue;
                current.identity = header.identity;
                current.stock = stock;
                current.handle.setFileName(stock->filePath());
                current.writable = current.handle.open(QIODevice::ReadWrite);
            }
            if (!header.fitsFile(current.stock->size())) {
                m_malformed.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            if (current.stock->testBit(header.piece) || current.held.count(header.piece))
                continue;
            if (current.held.empty() || header.piece < lowest)
                lowest = header.piece;
            current.held.emplace(header.piece, std::move(item));
            if (int(current.held.size()) >= HeldPieces)
                writeWindow(current, lowest);
            continue;
        }

        const quint64 asked = m_flushAsked.load();
        const bool flushAsked = asked != m_flushServed.load();
        const bool draining = !m_started.load() && m_drain.load();
        if (sinceLast.elapsed() <= IdleWriteMs && !flushAsked && !draining) {
            QThread::msleep(IdleSleepMs);
            continue;
        }
        const bool hadHeld = !current.held.empty();
        if (hadHeld) {
            writeAllHeld(current);
            current.forget();
        }
        // A seat that fell behind the pass still has its end in the socket's buffer (several MiB):
        // it is taken as the UDP thread hands it over before the flush is served or the drain ends.
        if (draining ? backlogLeft(backlogWaiting, backlogSince, BacklogWaitMs, "stopped")
                     : flushAsked && backlogLeft(backlogWaiting, backlogSince, FlushBacklogMs, "answers")) {
            if (!hadHeld)
                QThread::msleep(1);
            continue;
        }
        bool reported = false;
        if (flushAsked) {
            m_flushServed.store(asked);
            emit flushed();
            reported = true;
        }
        if (draining)
            break;
        if (!hadHeld && !reported)
            QThread::msleep(IdleSleepMs);
    }
    current.forget();
    if (m_drain.exchange(false))
        emit drained();
}
