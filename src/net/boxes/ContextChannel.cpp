#include "net/boxes/ContextChannel.h"

#include "net/wire/WireConst.h"

#include <QDebug>

#include <algorithm>

ContextChannel::ContextChannel()
{
    m_inboundRing.allocate(WireConst::InboundRingCapacity);
    m_exchangeRing.allocate(WireConst::ExchangeRingCapacity);
}

ContextChannel::~ContextChannel()
{
    m_exchangeRing.forEachFilled([](ExchangeSlot &slot) { delete slot.report; });
}

void ContextChannel::open(int channelId)
{
    m_channel.store(channelId);
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    if (!m_distributing)
        return;
    for (auto &entry : m_items) {
        entry.second->mark = 0;
        entry.second->progress.push(-256, -1);
    }
}

void ContextChannel::close()
{
    m_channel.store(0);
    {
        std::lock_guard<std::mutex> lock(m_distributionMutex);
        if (m_distributing)
            m_seatProgress.push(0, 0);
    }
    std::lock_guard<std::mutex> lock(m_exchangeMutex);
    m_announcement.reset();
    if (m_exchanging) {
        ExchangeSlot ended;
        ended.filled = true;
        if (m_exchangeRing.push(ended) && m_exchangeWake)
            m_exchangeWake->notify();
    }
}

int ContextChannel::channelId() const
{
    return m_channel.load();
}

DistributeItem *ContextChannel::item(quint32 fileId) const
{
    auto found = m_items.find(fileId);
    return found == m_items.end() ? nullptr : found->second.get();
}

void ContextChannel::beginDistribute(int id, const std::map<quint32, int> &pieceTotals)
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    m_distributing = true;
    m_distributionId = id;
    m_items.clear();
    for (const auto &entry : pieceTotals) {
        auto it = std::make_unique<DistributeItem>();
        it->fileId = entry.first;
        it->pieceTotal = entry.second;
        it->held = QByteArray((std::max(entry.second, 0) + 7) / 8, '\0');
        m_items[entry.first] = std::move(it);
    }
}

void ContextChannel::endDistribute()
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    m_distributing = false;
    m_seatProgress.clear();
    m_items.clear();
}

void ContextChannel::recordFiles(quint32 number, const std::vector<quint32> &fileIds)
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    if (!m_distributing || number != static_cast<quint32>(m_distributionId))
        return;
    if (fileIds.empty()) {
        m_seatProgress.push(0, 0);
        return;
    }
    for (quint32 d : fileIds) {
        if (d == 0)
            m_seatProgress.push(0, 0);
        else
            // -d in 32 bits (wrapping): the second value marks it as a request for any identity.
            m_seatProgress.push(static_cast<qint32>(0u - d), -1);
    }
}

void ContextChannel::recordProgress(const DistributeProgressCommand &command)
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    if (!m_distributing || command.head.number != static_cast<quint32>(m_distributionId))
        return;
    DistributeItem *it = item(command.fileId);
    if (!it)
        return;
    if (command.state != 0) {
        it->mark = 0;
        it->progress.push(-static_cast<qint32>(command.state), -1);
    } else {
        it->mark = static_cast<int>(command.progress);
        it->progress.push(static_cast<qint32>(command.progress), 0);
    }
    if (it->pieceTotal == it->mark)
        m_seatProgress.push(static_cast<qint32>(command.fileId), 0);
}

namespace {
// Set bits among the first n bits, most significant bit of the first byte first.
int countHeld(const QByteArray &bitmap, int n)
{
    int held = 0;
    for (int i = 0; i < n; ++i) {
        const auto byte = static_cast<quint8>(bitmap.at(i / 8));
        if (byte & (0x80 >> (i % 8)))
            ++held;
    }
    return held;
}
} // namespace

bool ContextChannel::recordReport(const DistributeReportCommand &command)
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    if (!m_distributing || command.head.number != static_cast<quint32>(m_distributionId))
        return false;
    DistributeItem *it = item(command.fileId);
    if (!it)
        return false;
    const int n = command.pieceCount;
    const qint64 f = command.firstPiece;
    const QByteArray bitmap = command.bitmap.bytes();
    if (n > WireConst::MaxReportPieces || f + n - 1 > it->pieceTotal) {
        qWarning("distribute report out of range: file %u", command.fileId);
        return false;
    }
    if (!bitmap.isEmpty() && bitmap.size() * 8 < n) {
        qWarning("distribute report bitmap short: file %u", command.fileId);
        return false;
    }
    if (!bitmap.isEmpty() && f >= 1) {
        // What the report says the seat holds now, piece by piece (a report may start anywhere).
        char *held = it->held.data();
        for (int i = 0; i < n; ++i) {
            const bool has = static_cast<quint8>(bitmap.at(i / 8)) & (0x80 >> (i % 8));
            const qint64 at = f - 1 + i;
            char &byte = held[at / 8];
            const char bit = static_cast<char>(0x80 >> (at % 8));
            byte = has ? static_cast<char>(byte | bit) : static_cast<char>(byte & ~bit);
        }
    }
    const bool continues = static_cast<qint64>(it->last) + 1 == f;
    const int held = bitmap.isEmpty() ? n : countHeld(bitmap, n);
    if (continues) {
        it->count += held;
        it->last += n;
    } else {
        it->count = held;
        it->first = static_cast<int>(f);
        it->last = static_cast<int>(f + n - 1);
    }
    if (!bitmap.isEmpty() && it->count > it->mark)
        it->progress.push(it->count, 0);
    return true;
}

bool ContextChannel::takeReport(std::pair<qint32, qint32> &out)
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    return m_seatProgress.pop(out);
}

bool ContextChannel::takeFileReport(quint32 fileId, std::pair<qint32, qint32> &out)
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    DistributeItem *it = item(fileId);
    return it && it->progress.pop(out);
}

int ContextChannel::fileReportMark(quint32 fileId) const
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    DistributeItem *it = item(fileId);
    return it ? it->mark : 0;
}

bool ContextChannel::fileRun(quint32 fileId, int &first, int &last) const
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    DistributeItem *it = item(fileId);
    if (!it)
        return false;
    first = it->first;
    last = it->last;
    return true;
}

int ContextChannel::fileCount(quint32 fileId) const
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    DistributeItem *it = item(fileId);
    return it ? it->count : 0;
}

int ContextChannel::filePieceTotal(quint32 fileId) const
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    DistributeItem *it = item(fileId);
    return it ? it->pieceTotal : 0;
}

QByteArray ContextChannel::fileHeld(quint32 fileId) const
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    DistributeItem *it = item(fileId);
    // A deep copy: the caller reads it on another thread while reports keep changing ours.
    return it ? QByteArray(it->held.constData(), it->held.size()) : QByteArray();
}

int ContextChannel::fileHeldIn(quint32 fileId, quint32 first, quint32 last) const
{
    std::lock_guard<std::mutex> lock(m_distributionMutex);
    DistributeItem *it = item(fileId);
    if (!it || first < 1)
        return 0;
    last = std::min<quint32>(last, quint32(std::max(it->pieceTotal, 0)));
    int held = 0;
    for (quint32 n = first; n <= last; ++n) {
        if (static_cast<quint8>(it->held.at(int((n - 1) / 8))) & (0x80 >> ((n - 1) % 8)))
            ++held;
    }
    return held;
}

void ContextChannel::beginRtpExchange(int id, const void *owner, WorkSignal *wake)
{
    std::lock_guard<std::mutex> lock(m_exchangeMutex);
    if (m_exchanging && m_exchangeOwner != owner) {
        // Reports of the stream the seat leaves must not reach the new one's planner.
        m_exchangeRing.forEachFilled([](ExchangeSlot &slot) { delete slot.report; });
        m_statistics.reset();
        // The planner that had the seat looks at once and lets it go.
        if (m_exchangeWake)
            m_exchangeWake->notify();
    }
    m_exchanging = true;
    m_exchangeId = id;
    m_exchangeOwner = owner;
    m_exchangeWake = wake;
    if (m_announcement && m_announcement->head.number == static_cast<quint32>(id)) {
        std::unique_ptr<RtpReportCommand> held = std::move(m_announcement);
        ExchangeSlot slot;
        slot.report = held.get();
        slot.filled = true;
        if (m_exchangeRing.push(slot)) {
            held.release();
            if (m_exchangeWake)
                m_exchangeWake->notify();
        }
    }
}

bool ContextChannel::isRtpExchangeOf(const void *owner) const
{
    std::lock_guard<std::mutex> lock(m_exchangeMutex);
    return m_exchanging && m_exchangeOwner == owner;
}

void ContextChannel::endRtpExchange(const void *owner)
{
    std::lock_guard<std::mutex> lock(m_exchangeMutex);
    if (owner && m_exchangeOwner != owner)
        return;
    m_exchanging = false;
    m_exchangeOwner = nullptr;
    m_exchangeWake = nullptr;
    m_exchangeRing.forEachFilled([](ExchangeSlot &slot) { delete slot.report; });
    m_statistics.reset();
}

bool ContextChannel::postRtpReport(RtpReportCommand *report)
{
    if (!report)
        return false;
    std::lock_guard<std::mutex> lock(m_exchangeMutex);
    if (m_exchanging && report->head.number == static_cast<quint32>(m_exchangeId)) {
        ExchangeSlot slot;
        slot.report = report;
        slot.filled = true;
        if (m_exchangeRing.push(slot)) {
            if (m_exchangeWake)
                m_exchangeWake->notify();
            return true;
        }
    } else if (report->hasExtra) {
        // The central tells a seat of a stream before the stream's planner takes the seat, and
        // the seat names its relay only in its first report: without it the planner never places
        // the seat, and the seat goes without repairs for the whole stream.
        m_announcement.reset(report);
        return true;
    }
    delete report;
    return false;
}

RtpReportCommand *ContextChannel::takeRtpPeer(bool *ok)
{
    std::lock_guard<std::mutex> lock(m_exchangeMutex);
    ExchangeSlot slot;
    const bool got = m_exchangeRing.pop(slot);
    if (ok)
        *ok = got;
    return slot.report;
}
