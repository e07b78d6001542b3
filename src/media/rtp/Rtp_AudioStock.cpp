#include "media/rtp/Rtp_AudioStock.h"

#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpSeq.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace {

constexpr int GrowWaitMs = 2000;

bool validPacket(const Speex_Rtp_Data *p)
{
    return p && p->buffer
        && (p->header.payloadType == RtpConst::PayloadTypeSpeex
            || p->header.payloadType == RtpConst::PayloadTypeSpeexRebuilt)
        && p->bufferSize == RtpConst::AudioHeaderSize + int(p->extension.length1) + int(p->extension.length2);
}

} // namespace

AudioSlot::~AudioSlot()
{
    delete packet.load();
}

Rtp_AudioStock::Rtp_AudioStock(bool debug, RtpStockClock clock)
    : m_debug(debug)
    , m_clock(std::move(clock))
{
}

Rtp_AudioStock::~Rtp_AudioStock()
{
    release();
}

qint64 Rtp_AudioStock::now() const
{
    return m_clock ? m_clock() : m_timer.elapsed();
}

bool Rtp_AudioStock::behind(int cursor, int other) const
{
    const int write = m_write.load();
    return distance(cursor, write) > distance(other, write);
}

bool Rtp_AudioStock::start(int permits, int role, int timeout1, int timeout2, int depth)
{
    if (m_started)
        return false;
    m_permits = std::max(1, permits);
    m_role = role;
    m_timeout1 = timeout1;
    m_timeout2 = timeout2;
    m_depth = std::max(0, depth);
    m_delay = RtpConst::RepairDelayMin;
    m_size = RtpConst::StockSlots;
    m_slots.assign(size_t(m_size), nullptr);
    m_write = m_free = m_expiry = m_decode = m_nack = m_read = 0;
    m_lastSequence = -1;
    m_pending = 0;
    m_hasData = false;
    m_dropped = 0;
    m_rebuilt = 0;
    m_semaphore = std::make_unique<QSemaphore>(m_permits);
    m_growing = false;
    m_timer.start();
    m_started = true;
    return true;
}

void Rtp_AudioStock::release()
{
    if (!m_started)
        return;
    qDebug() << "AudioStock Release";
    m_started = false;
    {
        QMutexLocker lock(&m_mutex);
        qDeleteAll(m_readers);
        m_readers.clear();
    }
    m_semaphore.reset();
    for (AudioSlot *slot : m_slots)
        delete slot;
    m_slots.clear();
    m_size = 0;
}

void Rtp_AudioStock::appendSlot(quint16 sequenceNumber, qint64 time)
{
    const int at = m_write.load();
    auto *slot = new AudioSlot;
    slot->sequenceNumber = sequenceNumber;
    slot->created = slot->lastWrite = time;
    m_slots[size_t(at)] = slot;
    m_write.store(step(at), std::memory_order_release);
}

int Rtp_AudioStock::storeAt(int at, Speex_Rtp_Data *packet)
{
    AudioSlot *slot = m_slots[size_t(at)];
    if (slot->packet.load())
        return -1;
    slot->lastWrite = now();
    slot->packet.store(packet, std::memory_order_release);
    ++m_pending;
    return 0;
}

int Rtp_AudioStock::write(Speex_Rtp_Data *packet)
{
    if (!m_started)
        return -1;
    if (!validPacket(packet)) {
        ++m_dropped;
        return -1;
    }
    const quint16 seq = packet->header.sequenceNumber;
    const qint64 t = now();
    if (m_lastSequence < 0) {
        const int lead = std::min(std::max(1, 2 * m_size / 3), RtpConst::AudioLeadSlots);
        for (int i = lead; i >= 1; --i)
            appendSlot(quint16(seq - i), t);
        appendSlot(seq, t);
        m_lastSequence = seq;
        m_hasData = true;
        return storeAt(step(m_write.load(), m_size - 1), packet);
    }
    if (seq == quint16(m_lastSequence))
        return storeAt(step(m_write.load(), m_size - 1), packet);
    int gap = 0;
    if (RtpSeq::after(seq, quint16(m_lastSequence), gap)) {
        if (gap + 1 >= m_size - used())
            return gap + used() - m_size + 2;
        for (int i = gap; i >= 1; --i)
            appendSlot(quint16(seq - i), t);
        appendSlot(seq, t);
        m_lastSequence = seq;
        return storeAt(step(m_write.load(), m_size - 1), packet);
    }
    if (distance(m_expiry.load(), m_write.load()) >= gap + 2)
        return storeAt(step(m_write.load(), m_size - (gap + 2)), packet);
    return -1;
}

bool Rtp_AudioStock::expand(int n)
{
    if (!m_started || n <= 0)
        return false;
    const int increase = (n + RtpConst::StockGrowStep - 1) / RtpConst::StockGrowStep * RtpConst::StockGrowStep;
    m_growing.store(true, std::memory_order_release);
    if (!m_semaphore->tryAcquire(m_permits, GrowWaitMs)) {
        qWarning() << "WriteExpand busy";
        m_growing = false;
        return false;
    }
    const int write = m_write.load();
    if (write < m_free.load()) {
        m_slots.insert(m_slots.begin() + write, size_t(increase), nullptr);
        for (std::atomic<int> *cursor : {&m_free, &m_expiry, &m_decode, &m_nack, &m_read}) {
            if (cursor->load() > write)
                cursor->fetch_add(increase);
        }
    } else {
        m_slots.insert(m_slots.end(), size_t(increase), nullptr);
    }
    m_size += increase;
    m_semaphore->release(m_permits);
    m_growing = false;
    return true;
}

bool Rtp_AudioStock::decodeStep(bool noRebuild)
{
    if (!m_started)
        return false;
    const int at = m_decode.load();
    const int write = m_write.load();
    if (at == write)
        return false;
    AudioSlot *slot = m_slots[size_t(at)];
    if (!slot->packet.load()) {
        if (now() - slot->lastWrite < m_delay)
            return false;
        if (!noRebuild) {
            // The next packet carries this one's low-rate copy; without a next packet yet, wait.
            if (step(at) == write)
                return false;
            const Speex_Rtp_Data *next = m_slots[size_t(step(at))]->packet.load();
            if (next && next->extension.length2 > 0) {
                const int length = next->extension.length2;
                auto *rebuilt = new Speex_Rtp_Data(RtpConst::AudioHeaderSize + length);
                rebuilt->header.extension = true;
                rebuilt->header.payloadType = RtpConst::PayloadTypeSpeexRebuilt;
                rebuilt->header.ssrc = next->header.ssrc;
                rebuilt->header.sequenceNumber = slot->sequenceNumber;
                rebuilt->header.timestamp = next->extension.timestamp2;
                rebuilt->extension.length1 = quint16(length);
                rebuilt->extension.length2 = 0;
                rebuilt->extension.timestamp2 = 0;
                rebuilt->writePacket();
                std::memcpy(rebuilt->buffer + RtpConst::AudioHeaderSize, next->part2(), size_t(length));
                rebuilt->readHeaderFields();
                slot->packet.store(rebuilt, std::memory_order_release);
                ++m_pending;
                ++m_rebuilt;
                if (m_debug)
                    qDebug() << "audio fec a" << at << "frame index" << slot->sequenceNumber;
            } else if (m_debug) {
                qDebug() << "audio fec b" << at;
            }
        }
    }
    const int nextSlot = step(at);
    m_decode = nextSlot;
    if (m_role == 0)
        m_nack = nextSlot;
    return true;
}

bool Rtp_AudioStock::readFrame(std::unique_ptr<Speex_Rtp_Data> &frame)
{
    if (!m_started || m_depth <= 0)
        return false;
    const int at = m_read.load();
    if (at == m_write.load())
        return false;
    AudioSlot *slot = m_slots[size_t(at)];
    const Speex_Rtp_Data *packet = slot->packet.load();
    if (packet) {
        const int length = packet->extension.length1;
        if (RtpConst::AudioHeaderSize + length + packet->extension.length2 > packet->bufferSize) {
            qDebug() << "audio stock decode" << packet->extension.length2;
        } else {
            auto out = std::make_unique<Speex_Rtp_Data>(RtpConst::AudioHeaderSize + length);
            out->header = packet->header;
            out->header.payloadType = RtpConst::PayloadTypeSpeex;
            out->extension = packet->extension;
            out->extension.length2 = 0;
            out->extension.timestamp2 = 0;
            out->time = packet->time;
            out->writePacket();
            std::memcpy(out->buffer + RtpConst::AudioHeaderSize, packet->part1(), size_t(length));
            frame = std::move(out);
        }
        --m_pending;
    } else {
        if (now() - slot->lastWrite <= std::max(m_depth, 5 * m_delay))
            return false;
        if (behind(m_nack.load(), step(at)) && m_debug)
            qDebug() << "audio decode effect nack a " << at;
    }
    const int next = step(at);
    m_read = next;
    if (behind(m_nack.load(), next))
        m_nack = next;
    return true;
}

int Rtp_AudioStock::nackStep(quint16 &sequenceNumber)
{
    if (!m_started)
        return -1;
    const int at = m_nack.load();
    if (at == m_write.load() || !behind(at, m_decode.load()))
        return -1;
    AudioSlot *slot = m_slots[size_t(at)];
    int result = 0;
    if (m_depth > 0 && !behind(at, m_read.load()) && !slot->packet.load()) {
        if (now() - slot->lastWrite <= 2 * m_delay)
            return -1;
        sequenceNumber = slot->sequenceNumber;
        result = 1;
        if (m_debug)
            qDebug() << "audio nack b" << sequenceNumber;
    }
    m_nack = step(at);
    return result;
}

int Rtp_AudioStock::slotFrom(int start, quint16 sequenceNumber) const
{
    const int write = m_write.load(std::memory_order_acquire);
    if (start == write)
        return -1;
    const quint16 first = m_slots[size_t(start)]->sequenceNumber;
    if (first == sequenceNumber)
        return start;
    int gap = 0;
    if (!RtpSeq::after(sequenceNumber, first, gap) || gap + 1 >= distance(start, write))
        return -1;
    return step(start, gap + 1);
}

int Rtp_AudioStock::slotOf(quint16 sequenceNumber) const
{
    return slotFrom(m_expiry.load(), sequenceNumber);
}

bool Rtp_AudioStock::isMissing(quint16 sequenceNumber) const
{
    if (!m_started)
        return false;
    const int at = slotOf(sequenceNumber);
    return at >= 0 && !m_slots[size_t(at)]->packet.load();
}

void Rtp_AudioStock::setDelay(int ms)
{
    m_delay = std::clamp(ms, RtpConst::RepairDelayMin, RtpConst::RepairDelayMax);
}

bool Rtp_AudioStock::expireStep()
{
    if (!m_started)
        return false;
    const int at = m_expiry.load();
    if (at == m_write.load() || !behind(at, m_decode.load()) || !behind(at, m_nack.load()))
        return false;
    if (m_depth > 0 && !behind(at, m_read.load()))
        return false;
    if (now() - m_slots[size_t(at)]->lastWrite < m_timeout1)
        return false;
    m_expiry = step(at);
    return true;
}

bool Rtp_AudioStock::freeExpired()
{
    if (!m_started)
        return false;
    QMutexLocker lock(&m_mutex);
    const int at = m_free.load();
    if (at == m_expiry.load())
        return false;
    for (const StockReader *reader : qAsConst(m_readers)) {
        if (!behind(at, reader->slot))
            return false;
    }
    delete m_slots[size_t(at)];
    m_slots[size_t(at)] = nullptr;
    m_free = step(at);
    return true;
}

StockReader *Rtp_AudioStock::openReader()
{
    if (!m_started)
        return nullptr;
    QMutexLocker lock(&m_mutex);
    if (m_readers.size() >= m_permits || m_growing.load() || !m_semaphore->tryAcquire(1))
        return nullptr;
    auto *reader = new StockReader;
    reader->growing = &m_growing;
    reader->slot = m_free.load();
    reader->id = ++m_readerId;
    m_readers.insert(reader->id, reader);
    return reader;
}

void Rtp_AudioStock::closeReader(StockReader *reader)
{
    if (!reader)
        return;
    QMutexLocker lock(&m_mutex);
    if (m_readers.remove(reader->id) == 0)
        return;
    delete reader;
    if (m_semaphore)
        m_semaphore->release(1);
}

bool Rtp_AudioStock::advanceReader(StockReader *reader)
{
    if (!m_started || !reader)
        return false;
    const int at = reader->slot;
    if (at == m_expiry.load() || at == m_write.load())
        return false;
    if (now() - m_slots[size_t(at)]->lastWrite < m_timeout2)
        return false;
    reader->slot = step(at);
    return true;
}

int Rtp_AudioStock::readPacket(quint16 sequenceNumber, const StockReader *reader, const Speex_Rtp_Data *&packet) const
{
    packet = nullptr;
    if (!m_started || !reader)
        return -1;
    const int at = slotFrom(reader->slot, sequenceNumber);
    if (at < 0)
        return -1;
    packet = m_slots[size_t(at)]->packet.load(std::memory_order_acquire);
    if (!packet) {
        qDebug() << "audio read end null" << sequenceNumber;
        return 0;
    }
    return 1;
}
