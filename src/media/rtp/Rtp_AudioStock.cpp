#include "media/rtp/Rtp_AudioStock.h"

#include "media/rtp/RtpConst.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <QDebug>


#include <algorithm>
#include <cstring>

namespace {

bool validPacket(const Speex_Rtp_Data *p)
{
    return p && p->buffer
        && (p->header.payloadType == RtpConst::PayloadTypeSpeex
            || p->header.payloadType == RtpConst::PayloadTypeSpeexRebuilt)
        && p->bufferSize == RtpConst::AudioHeaderSize + int(p->extension.length1) + int(p->extension.length2);
}

} // namespace

AudioSlot::AudioSlot(quint16 sequenceNumber, qint64 time)
    : created(time)
    , lastWrite(time)
    , sequenceNumber(sequenceNumber)
{
}

AudioSlot::~AudioSlot()
{
    delete packet.load();
}

Rtp_AudioStock::Rtp_AudioStock(bool debug, RtpStockClock clock)
    : Ring(debug, std::move(clock))
{
}

Rtp_AudioStock::~Rtp_AudioStock()
{
    release();
}

bool Rtp_AudioStock::start(int permits, int role, int timeout1, int timeout2, int depth)
{
    if (m_started)
        return false;
    startRing(permits, role, timeout1, timeout2, depth, role == 1 ? RtpConst::AudioJumpWindow : 0,
              RtpConst::AudioSmallJump);
    m_started = true;
    return true;
}

void Rtp_AudioStock::release()
{
    if (!m_started)
        return;
    qDebug() << "AudioStock Release";
    m_started = false;
    releaseRing();
}

int Rtp_AudioStock::storeAt(int at, Speex_Rtp_Data *packet)
{
    AudioSlot *slot = m_slots[size_t(at)];
    if (slot->packet.load())
        return -1;
    const qint64 t = now();
    slot->lastWrite = t;
    m_storedBytes.fetch_add(packet->bufferSize, std::memory_order_relaxed);
    slot->packet.store(packet, std::memory_order_release);
    ++m_pending;
    waitAfter(at, t, [](const AudioSlot *next) { return !next->packet.load(); });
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
    const int lead = std::min(std::max(1, 2 * m_size / 3), RtpConst::AudioLeadSlots);
    const quint16 number = packet->header.sequenceNumber;
    const Place at = place(number, number, false, lead);
    if (at.missing > 0)
        return at.missing;
    return at.slot < 0 ? -1 : storeAt(at.slot, packet);
}

bool Rtp_AudioStock::expand(int n)
{
    return grow(n) != Grown::Refused;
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

bool Rtp_AudioStock::isConsumed(quint16 sequenceNumber) const
{
    // Without depth the read cursor stays where it was, and the slots behind the expiry cursor go.
    if (!m_started || m_depth <= 0)
        return false;
    const int at = m_read.load();
    if (at == m_write.load())
        return false;
    return !RtpSeq::after(sequenceNumber, m_slots[size_t(at)]->sequenceNumber);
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

int Rtp_AudioStock::readPacket(quint16 sequenceNumber, const StockReader *reader, const Speex_Rtp_Data *&packet) const
{
    packet = nullptr;
    if (!m_started || !reader)
        return -1;
    std::shared_lock<std::shared_mutex> table(m_table);
    const int at = slotFrom(reader->slot, sequenceNumber);
    if (at < 0)
        return -1;
    packet = m_slots[size_t(at)]->packet.load(std::memory_order_acquire);
    if (!packet)
        return 0;
    return 1;
}
