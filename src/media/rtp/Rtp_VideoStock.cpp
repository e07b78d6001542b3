#include "media/rtp/Rtp_VideoStock.h"

#include "media/rtp/FecCoder.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpSeq.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

namespace {

// Readers give their leases back within one of their 100 ms slices; a grow waits a few of them.
constexpr int GrowWaitMs = 2000;

} // namespace

VideoGroup::~VideoGroup()
{
    if (!packets)
        return;
    for (int i = 0; i < k + m; ++i) {
        H264_Rtp_Data *p = packets[size_t(i)].load();
        if (p && p->bufferSize <= 0)
            qDebug() << frameNumber << "frame delete error" << p->bufferSize;
        delete p;
    }
}

Rtp_VideoStock::Rtp_VideoStock(bool debug, RtpStockClock clock)
    : m_debug(debug)
    , m_clock(std::move(clock))
{
}

Rtp_VideoStock::~Rtp_VideoStock()
{
    release();
}

qint64 Rtp_VideoStock::now() const
{
    return m_clock ? m_clock() : m_timer.elapsed();
}

bool Rtp_VideoStock::behind(int cursor, int other) const
{
    const int write = m_write.load();
    return distance(cursor, write) > distance(other, write);
}

bool Rtp_VideoStock::start(int payloadSize, int permits, int role, int timeout1, int timeout2, int depth)
{
    if (m_started)
        return false;
    if (payloadSize < 1 || payloadSize > RtpConst::MaxPayloadSize || (payloadSize + 2) % int(sizeof(long)) != 0) {
        qWarning() << "VideoStock payload size" << payloadSize;
        return false;
    }
    m_payloadSize = payloadSize;
    m_permits = std::max(1, permits);
    m_role = role;
    m_timeout1 = timeout1;
    m_timeout2 = timeout2;
    m_depth = std::max(0, depth);
    m_delay = RtpConst::RepairDelayMin;
    m_size = RtpConst::StockSlots;
    m_slots.assign(size_t(m_size), nullptr);
    m_write = m_free = m_expiry = m_decode = m_nack = m_read = 0;
    m_lastFrame = -1;
    m_expectKey = true;
    m_lastKeyCounter = -1;
    m_pending = 0;
    m_hasData = false;
    m_dropped = 0;
    m_rebuilt = m_broken = 0;
    m_semaphore = std::make_unique<QSemaphore>(m_permits);
    m_growing = false;
    m_timer.start();
    m_started = true;
    return true;
}

void Rtp_VideoStock::release()
{
    if (!m_started)
        return;
    qDebug() << "VideoStock Release";
    m_started = false;
    {
        QMutexLocker lock(&m_mutex);
        qDeleteAll(m_readers);
        m_readers.clear();
    }
    m_semaphore.reset();
    for (VideoGroup *group : m_slots)
        delete group;
    m_slots.clear();
    m_size = 0;
    m_matrices.clear();
}

bool Rtp_VideoStock::validPacket(const H264_Rtp_Data *p) const
{
    using namespace RtpConst;
    if (!p || !p->buffer)
        return false;
    const int type = p->header.payloadType;
    const int k = p->extension.k;
    const int m = p->extension.m;
    const int number = p->extension.packetNumber;
    if (k < 1 || k + m > MaxGroupPackets || number < 1 || number > k + m)
        return false;
    if (type == PayloadTypeParity)
        return number > k && p->bufferSize == VideoHeaderSize + m_payloadSize;
    if (type != PayloadTypeH264 || number > k || p->extension.dataLength > m_payloadSize)
        return false;
    if (m > 0)
        return p->bufferSize == VideoHeaderSize + m_payloadSize;
    return p->bufferSize == VideoHeaderSize + p->extension.dataLength;
}

void Rtp_VideoStock::appendGroup(quint16 frameNumber, qint64 time)
{
    const int slot = m_write.load();
    auto *group = new VideoGroup;
    group->frameNumber = frameNumber;
    group->created = group->firstFill = group->lastWrite = time;
    m_slots[size_t(slot)] = group;
    m_write.store(step(slot), std::memory_order_release);
}

int Rtp_VideoStock::write(H264_Rtp_Data *packet)
{
    if (!m_started)
        return -1;
    if (!validPacket(packet)) {
        ++m_dropped;
        return -1;
    }
    const quint16 f = packet->extension.frameCounter;
    const qint64 t = now();
    int result = -1;

    if (m_lastFrame < 0) {
        const int lead = std::max(1, 2 * m_size / 3);
        for (int i = lead; i >= 1; --i)
            appendGroup(quint16(f - i), t);
        appendGroup(f, t);
        m_lastFrame = f;
        m_hasData = true;
        result = storeAt(step(m_write.load(), m_size - 1), packet);
    } else if (f == quint16(m_lastFrame)) {
        result = storeAt(step(m_write.load(), m_size - 1), packet);
    } else {
        int gap = 0;
        if (RtpSeq::after(f, quint16(m_lastFrame), gap)) {
            const int room = m_size - used();
            if (gap + 1 >= room) {
                const int missing = gap + used() - m_size + 2;
                if (m_debug)
                    qDebug() << "WriteExpand" << missing;
                return missing;
            }
            for (int i = gap; i >= 1; --i)
                appendGroup(quint16(f - i), t);
            appendGroup(f, t);
            m_lastFrame = f;
            result = storeAt(step(m_write.load(), m_size - 1), packet);
        } else if (distance(m_expiry.load(), m_write.load()) >= gap + 2) {
            result = storeAt(step(m_write.load(), m_size - (gap + 2)), packet);
        }
    }
    if (result < 0 && packet->header.marker)
        qDebug() << "write fail keyFrame" << f << m_lastFrame << m_free.load() << m_expiry.load()
                 << m_decode.load() << m_read.load() << m_write.load();
    return result;
}

int Rtp_VideoStock::storeAt(int slot, H264_Rtp_Data *packet)
{
    VideoGroup *group = m_slots[size_t(slot)];
    if (!group->isFilled()) {
        fillGroup(slot, packet);
        return 0;
    }
    return addPacket(slot, packet);
}

void Rtp_VideoStock::fillGroup(int slot, H264_Rtp_Data *p)
{
    VideoGroup *group = m_slots[size_t(slot)];
    const qint64 t = now();
    group->keyFrameCounter = p->extension.keyFrameCounter;
    group->keyFlag = p->header.marker && !p->isParity();
    group->k = p->extension.k;
    group->m = p->extension.m;
    group->frameTime = p->time;
    group->created = group->firstFill = group->lastWrite = t;
    group->packets.reset(new std::atomic<H264_Rtp_Data *>[size_t(group->k + group->m)]);
    for (int i = 0; i < group->k + group->m; ++i)
        group->packets[size_t(i)].store(nullptr);
    group->packets[size_t(p->extension.packetNumber - 1)].store(p, std::memory_order_release);
    group->dataCount = p->isParity() ? 0 : 1;
    group->parityCount = p->isParity() ? 1 : 0;
    group->filled.store(true, std::memory_order_release);
    ++m_pending;
    if (m_debug && group->keyFlag)
        qDebug() << "fillFirstData isKeyFrame" << group->frameNumber;
    if (m_expectKey && group->keyFlag)
        unexpectKeyFrame(slot);
}

int Rtp_VideoStock::addPacket(int slot, H264_Rtp_Data *p)
{
    VideoGroup *group = m_slots[size_t(slot)];
    if (p->extension.k != group->k || p->extension.m != group->m) {
        ++m_dropped;
        return -1;
    }
    std::atomic<H264_Rtp_Data *> &entry = group->packets[size_t(p->extension.packetNumber - 1)];
    if (entry.load())
        return -1;
    entry.store(p, std::memory_order_release);
    const qint64 t = now();
    group->lastWrite = t;
    if (p->isParity()) {
        ++group->parityCount;
    } else {
        ++group->dataCount;
        // Parity packets carry no marker, so a key frame whose first arrival was parity learns it here.
        if (p->header.marker && !group->keyFlag) {
            group->keyFlag = true;
            if (m_expectKey)
                unexpectKeyFrame(slot);
        }
    }
    if (group->isRebuildable() && t - group->created >= m_delay)
        decodeGroup(group);
    return 0;
}

void Rtp_VideoStock::decodeGroup(VideoGroup *group)
{
    if (!group->isRebuildable())
        return;
    const int k = group->k;
    const int m = group->m;
    const int n = m_payloadSize;
    const H264_Rtp_Data *model = nullptr;
    for (int i = 0; i < k + m && !model; ++i)
        model = group->packets[size_t(i)].load();

    std::vector<std::unique_ptr<H264_Rtp_Data>> rebuilt(size_t(k + m));
    std::vector<int> erasures;
    std::vector<char *> regions(size_t(k + m));
    for (int i = 0; i < k + m; ++i) {
        H264_Rtp_Data *present = group->packets[size_t(i)].load();
        if (present) {
            regions[size_t(i)] = reinterpret_cast<char *>(present->buffer + RtpConst::RegionOffset);
            continue;
        }
        auto p = std::make_unique<H264_Rtp_Data>(RtpConst::VideoHeaderSize + n, 0);
        const bool parity = i >= k;
        p->time = p->time2 = group->frameTime;
        p->frameKind = group->keyFlag ? 1 : 3;
        p->header.extension = true;
        p->header.payloadType = quint8(parity ? RtpConst::PayloadTypeParity : RtpConst::PayloadTypeH264);
        p->header.ssrc = model->header.ssrc;
        p->header.sequenceNumber = quint16(model->header.sequenceNumber + (i + 1 - model->extension.packetNumber));
        p->extension.frameCounter = group->frameNumber;
        p->extension.keyFrameCounter = quint16(group->keyFrameCounter);
        p->extension.k = quint16(k);
        p->extension.m = quint8(m);
        p->extension.packetNumber = quint16(i + 1);
        p->writeHeaderFields();
        if (parity)
            p->writeParityHead();
        else
            p->writePacket();
        regions[size_t(i)] = reinterpret_cast<char *>(p->buffer + RtpConst::RegionOffset);
        erasures.push_back(i);
        rebuilt[size_t(i)] = std::move(p);
    }
    erasures.push_back(-1);

    const int *matrix = m_matrices.matrix(k, m);
    if (!FecCoder::decode(k, m, matrix, erasures.data(), regions.data(), regions.data() + k, n + 2, &m_matrices)) {
        qDebug() << "fec:decode failed" << group->frameNumber << k << m;
        group->broken = true;
        ++m_broken;
        return;
    }
    for (int i = 0; i < k + m; ++i) {
        H264_Rtp_Data *p = rebuilt[size_t(i)].get();
        if (!p)
            continue;
        p->header.parse(p->buffer);
        p->extension.parse(p->buffer);
        p->readHeaderFields();
        if (!p->isParity() && (p->padding < 0 || p->extension.dataLength < 1)) {
            qDebug() << "fec:paddingLen" << p->padding;
            if (!group->broken)
                ++m_broken;
            group->broken = true;
        }
        group->packets[size_t(i)].store(rebuilt[size_t(i)].release(), std::memory_order_release);
    }
    group->dataCount = k;
    group->parityCount = m;
    ++m_rebuilt;
}

bool Rtp_VideoStock::expand(int n)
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
    const int free = m_free.load();
    if (write < free) {
        m_slots.insert(m_slots.begin() + write, size_t(increase), nullptr);
        for (std::atomic<int> *cursor : {&m_free, &m_expiry, &m_decode, &m_nack, &m_read}) {
            // A cursor standing on the write head has caught up with it and stays there.
            if (cursor->load() > write)
                cursor->fetch_add(increase);
        }
        if (m_debug)
            qDebug() << "WriteExpand m" << increase;
    } else {
        m_slots.insert(m_slots.end(), size_t(increase), nullptr);
        if (m_debug)
            qDebug() << "WriteExpand k" << increase;
    }
    m_size += increase;
    m_semaphore->release(m_permits);
    m_growing = false;
    return true;
}

void Rtp_VideoStock::unexpectKeyFrame(int slot)
{
    const int read = m_read.load();
    const int write = m_write.load();
    if (!m_expectKey || distance(read, slot) >= distance(read, write))
        return;
    qDebug() << "unExpectKeyFrame" << "decodeIndex" << m_decode.load() << "slot" << slot;
    m_expectKey = false;
    // Frames before the key frame are never handed out.
    for (int s = read; s != slot; s = step(s)) {
        if (m_slots[size_t(s)]->isFilled())
            --m_pending;
    }
    m_read = slot;
    if (m_role == 1 && behind(m_nack.load(), slot))
        m_nack = slot;
}

void Rtp_VideoStock::expectKeyFrame()
{
    m_expectKey = true;
    // A key frame already stored ahead ends the wait at once instead of after the groups before it
    // have aged.
    for (int s = m_read.load(); s != m_write.load(); s = step(s)) {
        if (m_slots[size_t(s)]->isFilled() && m_slots[size_t(s)]->keyFlag) {
            unexpectKeyFrame(s);
            return;
        }
    }
}

bool Rtp_VideoStock::handOut(VideoGroup *group, std::unique_ptr<MediaFrame> &frame)
{
    std::vector<H264_Rtp_Data *> packets(size_t(group->k));
    for (int i = 0; i < group->k; ++i)
        packets[size_t(i)] = group->packets[size_t(i)].load();
    auto out = std::make_unique<MediaFrame>();
    if (!m_convert.assemble(packets.data(), group->k, out.get())) {
        qDebug() << "frame broken " << group->frameNumber << "assemble";
        return false;
    }
    out->frameNumber = group->frameNumber;
    frame = std::move(out);
    return true;
}

void Rtp_VideoStock::passRead(int slot, VideoGroup *group, FrameReadInfo &info)
{
    info.keyFrameCounter = group->keyFrameCounter;
    info.frameNumber = group->frameNumber;
    info.dataCount = group->dataCount.load();
    info.k = group->k;
    if (group->isFilled())
        --m_pending;
    const int next = step(slot);
    m_read = next;
    if (behind(m_nack.load(), next))
        m_nack = next;
}

bool Rtp_VideoStock::readFrame(std::unique_ptr<MediaFrame> &frame, FrameReadInfo &info)
{
    info = FrameReadInfo();
    if (!m_started || m_depth <= 0)
        return false;
    const int slot = m_read.load();
    if (slot == m_write.load())
        return false;
    VideoGroup *group = m_slots[size_t(slot)];
    const qint64 age = now() - group->lastWrite;
    const bool usable = group->isComplete() && !group->broken;

    if (m_expectKey) {
        // A whole key frame at the cursor is what the wait is for.
        if (group->keyFlag && usable) {
            m_expectKey = false;
        } else {
            if (age <= m_timeout1)
                return false;
            passRead(slot, group, info);
            return true;
        }
    }

    if (group->isFilled() && m_lastKeyCounter >= 0 && group->keyFrameCounter == m_lastKeyCounter) {
        if (!usable) {
            if (age <= std::max(m_depth, 5 * m_delay))
                return false;
            if (group->broken) {
                qDebug() << "frame broken " << group->frameNumber << ":" << group->dataCount.load() << "/" << group->k;
            } else {
                qDebug() << "frame broken " << group->frameNumber << ":" << group->dataCount.load() << "/" << group->k;
                info.taken = handOut(group, frame);
            }
        } else {
            info.taken = handOut(group, frame);
        }
        passRead(slot, group, info);
        return true;
    }

    if (group->isFilled() && group->keyFlag) {
        if (usable && handOut(group, frame)) {
            info.taken = true;
            m_lastKeyCounter = group->keyFrameCounter;
            passRead(slot, group, info);
            return true;
        }
        if (age <= m_depth)
            return false;
        qDebug() << "decodeExpectKeyFrame 1" << group->frameNumber;
        passRead(slot, group, info);
        expectKeyFrame();
        return true;
    }

    if (m_lastKeyCounter >= 0 && !group->isFilled()) {
        if (age <= std::max(m_depth / 2, 2 * m_delay))
            return false;
        qDebug() << "frame null " << group->frameNumber;
        passRead(slot, group, info);
        return true;
    }
    qDebug() << "decodeExpectKeyFrame 2" << slot << "groupIndex" << group->keyFrameCounter
             << "decodeLastGroupIndex" << m_lastKeyCounter;
    passRead(slot, group, info);
    expectKeyFrame();
    return true;
}

bool Rtp_VideoStock::decodeStep(bool noRebuild)
{
    if (!m_started)
        return false;
    const int slot = m_decode.load();
    if (slot == m_write.load())
        return false;
    VideoGroup *group = m_slots[size_t(slot)];
    if (now() - group->lastWrite < m_delay && !group->isComplete())
        return false;
    if (!noRebuild && group->isRebuildable())
        decodeGroup(group);
    const int next = step(slot);
    m_decode = next;
    if (m_role == 0)
        m_nack = next;
    return true;
}

void Rtp_VideoStock::fillMissing(const VideoGroup *group, QVector<quint16> &packets, quint16 &needed) const
{
    packets.clear();
    if (!group->isFilled()) {
        needed = 0xFFFF;
        return;
    }
    for (int i = 0; i < group->k; ++i) {
        if (!group->packets[size_t(i)].load())
            packets.append(quint16(i + 1));
    }
    needed = quint16(std::max(0, group->k - group->dataCount.load() - group->parityCount.load()));
}

bool Rtp_VideoStock::nackStep(quint16 &frameNumber, QVector<quint16> &packets, quint16 &needed)
{
    packets.clear();
    needed = 0;
    if (!m_started)
        return false;
    const int slot = m_nack.load();
    if (slot == m_write.load() || !behind(slot, m_decode.load()))
        return false;
    VideoGroup *group = m_slots[size_t(slot)];
    const qint64 age = now() - group->lastWrite;
    const bool pass = m_depth <= 0 || behind(slot, m_read.load()) || group->isComplete()
        || group->isRebuildable() || group->broken;
    if (!pass) {
        if (m_expectKey) {
            if (age <= m_timeout1)
                return false;
        } else {
            if (age <= 2 * m_delay)
                return false;
            frameNumber = group->frameNumber;
            fillMissing(group, packets, needed);
        }
    }
    m_nack = step(slot);
    return true;
}

int Rtp_VideoStock::slotOf(quint16 frameNumber) const
{
    if (m_lastFrame < 0)
        return -1;
    const int write = m_write.load();
    if (frameNumber == quint16(m_lastFrame))
        return step(write, m_size - 1);
    int gap = 0;
    if (RtpSeq::after(frameNumber, quint16(m_lastFrame), gap))
        return -1;
    if (distance(m_expiry.load(), write) < gap + 2)
        return -1;
    return step(write, m_size - (gap + 2));
}

bool Rtp_VideoStock::missingOf(quint16 frameNumber, QVector<quint16> &packets, quint16 &needed)
{
    packets.clear();
    needed = 0;
    if (!m_started)
        return false;
    const int slot = slotOf(frameNumber);
    if (slot < 0)
        return false;
    const VideoGroup *group = m_slots[size_t(slot)];
    if (group->isComplete() || group->isRebuildable() || group->broken)
        return false;
    fillMissing(group, packets, needed);
    return true;
}

bool Rtp_VideoStock::isConsumed(quint16 frameNumber) const
{
    if (!m_started)
        return false;
    const int slot = m_read.load();
    if (slot == m_write.load())
        return false;
    return !RtpSeq::after(frameNumber, m_slots[size_t(slot)]->frameNumber);
}

void Rtp_VideoStock::setDelay(int ms)
{
    m_delay = std::clamp(ms, RtpConst::RepairDelayMin, RtpConst::RepairDelayMax);
}

bool Rtp_VideoStock::expireStep()
{
    if (!m_started)
        return false;
    const int slot = m_expiry.load();
    if (slot == m_write.load())
        return false;
    if (!behind(slot, m_decode.load()) || !behind(slot, m_nack.load()))
        return false;
    if (m_depth > 0 && !behind(slot, m_read.load()))
        return false;
    if (now() - m_slots[size_t(slot)]->lastWrite < m_timeout1)
        return false;
    m_expiry = step(slot);
    return true;
}

bool Rtp_VideoStock::freeExpired()
{
    if (!m_started)
        return false;
    QMutexLocker lock(&m_mutex);
    const int slot = m_free.load();
    if (slot == m_expiry.load())
        return false;
    for (const StockReader *reader : qAsConst(m_readers)) {
        if (!behind(slot, reader->slot))
            return false;
    }
    delete m_slots[size_t(slot)];
    m_slots[size_t(slot)] = nullptr;
    m_free = step(slot);
    return true;
}

StockReader *Rtp_VideoStock::openReader()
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

void Rtp_VideoStock::closeReader(StockReader *reader)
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

bool Rtp_VideoStock::advanceReader(StockReader *reader)
{
    if (!m_started || !reader)
        return false;
    const int slot = reader->slot;
    if (slot == m_expiry.load() || slot == m_write.load())
        return false;
    if (now() - m_slots[size_t(slot)]->lastWrite < m_timeout2)
        return false;
    reader->slot = step(slot);
    return true;
}

int Rtp_VideoStock::readGroup(quint16 frameNumber, const StockReader *reader, VideoGroupView &view) const
{
    view = VideoGroupView();
    if (!m_started || !reader)
        return -1;
    const int write = m_write.load(std::memory_order_acquire);
    int slot = reader->slot;
    if (slot == write)
        return -1;
    const VideoGroup *group = m_slots[size_t(slot)];
    if (group->frameNumber != frameNumber) {
        int gap = 0;
        if (!RtpSeq::after(frameNumber, group->frameNumber, gap) || gap + 1 >= distance(slot, write))
            return -1;
        slot = step(slot, gap + 1);
        group = m_slots[size_t(slot)];
    }
    if (!group->isFilled())
        return 0;
    view.packets = group->packets.get();
    view.k = group->k;
    view.m = group->m;
    view.keyFrame = group->keyFlag;
    view.dataCount = group->dataCount.load();
    return group->k;
}
