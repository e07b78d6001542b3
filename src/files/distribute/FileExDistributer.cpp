#include "files/distribute/FileExDistributer.h"

#include "files/distribute/MulticastPacer.h"
#include "files/distribute/PieceHeader.h"
#include "net/udp/Udper.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace {

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads exactly `length` bytes; false when a read delivers nothing or fails first.
bool readFully(QFile &file, uint8_t *into, int length)
{
    int done = 0;
    while (done < length) {
        const qint64 got = file.read(reinterpret_cast<char *>(into + done), length - done);
        if (got <= 0)
            return false;
        done += int(got);
    }
    return true;
}

} // namespace

FileExDistributer::FileExDistributer(QObject *parent)
    : QThread(parent)
{
}

FileExDistributer::~FileExDistributer()
{
    end();
    wait();
}

qint64 FileExDistributer::now() const
{
    return m_clock ? m_clock() : steadyMs();
}

void FileExDistributer::setClock(Clock clock)
{
    if (!isRunning())
        m_clock = std::move(clock);
}

void FileExDistributer::setPassDuration(qint64 ms)
{
    if (!isRunning())
        m_passMs = ms;
}

void FileExDistributer::setPacer(MulticastPacer *pacer)
{
    if (!m_started.load())
        m_pacer = pacer;
}

bool FileExDistributer::addFile(QFile *file, quint32 identity)
{
    if (m_started.load() || !file || m_index.count(identity))
        return false;
    const qint64 size = file->size();
    if (size < 0 || PieceHeader::pieceCount(quint64(size)) > std::numeric_limits<quint32>::max())
        return false;
    FileEntry entry;
    entry.file = file;
    entry.fileName = file->fileName();
    entry.size = quint64(size);
    entry.identity = identity;
    entry.pieceCount = quint32(PieceHeader::pieceCount(entry.size));
    m_index[identity] = int(m_entries.size());
    m_entries.push_back(entry);
    return true;
}

bool FileExDistributer::setup(const QString &localAddress, const QString &group, quint16 port)
{
    if (m_started.load())
        return false;
    m_localAddress = localAddress;
    m_group = group;
    m_port = port;
    return true;
}

const FileExDistributer::FileEntry *FileExDistributer::entryAt(int index) const
{
    if (index < 0 || index >= int(m_entries.size()))
        return nullptr;
    return &m_entries[size_t(index)];
}

const FileExDistributer::FileEntry *FileExDistributer::entryOf(quint32 identity) const
{
    auto found = m_index.find(identity);
    return found == m_index.end() ? nullptr : &m_entries[size_t(found->second)];
}

void FileExDistributer::begin()
{
    if (m_started.load() || m_entries.empty() || isRunning())
        return;
    // The sender lives in this (the owner's) thread, so that it is closed where it was made; the
    // issue thread only sends through it.
    m_udper = std::make_unique<Udper>(nullptr);
    if (m_udper->open(m_localAddress, 0, false))
        m_udper->bind();
    m_rangeFirst = m_rangeLast = -1;
    m_resumeIndex = 0;
    m_resumePiece = 1;
    m_started.store(true);
    emit startedChanged();
    start(QThread::TimeCriticalPriority);
}

bool FileExDistributer::proceed()
{
    if (!m_started.load() || isRunning() || !isFinished())
        return false;
    start(QThread::TimeCriticalPriority);
    return true;
}

void FileExDistributer::end()
{
    if (!m_started.load())
        return;
    // Cleared first: a send repetition and the issue loop stop on it.
    m_started.store(false);
    emit startedChanged();
    quit();
    wait();
    m_udper.reset();
    m_entries.clear();
    m_index.clear();
    m_rangeFirst = m_rangeLast = -1;
    m_resumeIndex = -1;
    m_resumePiece = 1;
}

bool FileExDistributer::waitPass(unsigned long ms)
{
    if (!wait(ms))
        return false;
    m_endMark.joined();
    return true;
}

void FileExDistributer::run()
{
    ThreadEndMark::Scope endMark(m_endMark);
    m_stop.store(false);
    if (!m_udper || !m_udper->isOpen() || m_udper->hasError()) {
        // Without a socket nothing can be multicast: the pass issues nothing, which ends the
        // multicast phase, and the seats fetch everything in the compensation phase.
        qWarning() << "FileExDistributer cannot send from" << m_localAddress;
        m_rangeFirst = m_rangeLast = -1;
        m_resumeIndex = -1;
        return;
    }
    QEventLoop loop;
    std::thread issue([this, &loop] {
        issuePass();
        m_stop.store(true);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    while (m_started.load() && !m_stop.load()) {
        QTimer::singleShot(SliceMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    issue.join();
}

void FileExDistributer::issuePass()
{
    const qint64 passStart = now();
    qint64 lastProgress = passStart;
    std::vector<uint8_t> buffer(static_cast<size_t>(PieceHeader::MaxDatagram));
    m_rangeFirst = m_rangeLast = -1;
    while (m_started.load() && !m_stop.load() && m_resumeIndex != -1) {
        FileEntry *entry = nullptr;
        if (m_rangeFirst < 0) {
            m_rangeFirst = m_rangeLast = m_resumeIndex;
            entry = &m_entries[size_t(m_rangeLast)];
            entry->first = m_resumePiece;
        } else {
            entry = &m_entries[size_t(m_rangeLast)];
            entry->first = 1;
        }
        entry->failed = false;
        entry->last = 0;
        issueEntry(*entry, buffer.data(), passStart, lastProgress);
    }
    if (m_resumeIndex != -1 && m_rangeLast >= 0) {
        const FileEntry &at = m_entries[size_t(m_rangeLast)];
        m_resumeIndex = m_rangeLast;
        m_resumePiece = at.last ? at.last + 1 : 1;
    }
}

void FileExDistributer::issueEntry(FileEntry &entry, uint8_t *buffer, qint64 passStart, qint64 &lastProgress)
{
    if (entry.size == 0) {
        // An empty file has no piece to send; the seats create it from its attributes.
        advanceRange();
        return;
    }
    QFile own(entry.fileName);
    if (!own.open(QIODevice::ReadOnly)) {
        readFailed(entry, own.errorString());
        return;
    }
    quint64 offset = PieceHeader::pieceOffset(entry.first);
    if (entry.first == 0 || entry.first > entry.pieceCount || !own.seek(qint64(offset))) {
        readFailed(entry, QStringLiteral("no piece %1").arg(entry.first));
        return;
    }
    PieceHeader header;
    header.identity = entry.identity;
    while (m_started.load() && !m_stop.load() && m_resumeIndex != -1) {
        const quint32 m = entry.last == 0 ? entry.first : entry.last + 1;
        const int length = int(std::min<quint64>(PieceHeader::PieceSize, entry.size - offset));
        header.piece = m;
        header.write(buffer, PieceHeader::MaxDatagram);
        if (!readFully(own, buffer + PieceHeader::HeaderSize, length)) {
            readFailed(entry, QStringLiteral("piece %1: %2").arg(m).arg(own.errorString()));
            return;
        }
        header.setDataLength(length);
        entry.last = m;
        // A refused send (a full socket buffer) is repeated once the socket has room again: the
        // issue is paced by the socket, without spinning on it. A refusal further down (the
        // socket writable all the same) gets a short pause. `end` breaks the repetition.
        if (m_pacer) {
            const qint64 wait = m_pacer->delayFor(header.length());
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(wait));
        }
        int refused = 0;
        while (m_started.load() && m_udper->send(buffer, header.length(), m_group, m_port) <= 0) {
            if (!m_udper->waitWritable(SendWaitMs) || ++refused > 1)
                QThread::usleep(RefusedPauseUs);
        }
        offset += quint64(length);

        const qint64 t = now();
        if (t - lastProgress > ProgressMs) {
            lastProgress = t;
            emit progress(entry.identity, long(m));
        }
        const bool atEnd = offset >= entry.size;
        const quint32 issued = m - entry.first + 1;
        const qint64 probeMs = m_pacer ? m_pacer->passMs() : 0;
        if (probeMs > 0 && t - passStart >= probeMs && (atEnd || issued % StopStep == 0)) {
            // The pace is still being found: the seats are asked after a short pass.
            m_stop.store(true);
        } else if (t - passStart >= m_passMs && (atEnd || issued % StopStep == 0)) {
            // Nearly through: stop here so the seats are asked, unless the rest is still long.
            if (issued / 5 > entry.pieceCount - m)
                m_stop.store(true);
        }
        if (atEnd) {
            own.close();
            advanceRange();
            return;
        }
    }
}

void FileExDistributer::readFailed(FileEntry &entry, const QString &why)
{
    qWarning() << "FileExDistributer read failed, identity" << entry.identity << why;
    entry.failed = true;
    emit progress(entry.identity, -1);
    advanceRange();
}

void FileExDistributer::advanceRange()
{
    if (m_rangeLast < int(m_entries.size()) - 1)
        ++m_rangeLast;
    else
        m_resumeIndex = -1;
}
