#include "media/rtp/Rtp_VideoStock.h"

#include "media/rtp/FecCoder.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpSeq.h"

#include <QDebug>


#include <algorithm>
#include <cstring>

VideoGroup::VideoGroup(quint16 frameNumber, qint64 time)
    : created(time)
    , firstFill(time)
    , lastWrite(time)
    , frameNumber(frameNumber)
{
}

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
    : Ring(debug, clock), m_log(std::move(clock))
{
}

Rtp_VideoStock::~Rtp_VideoStock()
{
    release();
}

bool Rtp_VideoStock::start(int payloadSize, int permits, int role, int timeout1, int timeout2, int depth)
{
    if (m_started)
        return false;
    if (payloadSize < 1 || payloadSize > RtpConst::MaxPayloadSize || (payloadSize + 2) % int(sizeof(long)) != 0) {
        qWarning() << "VideoStock payload size" << payloadSize;
        return false;
    }
    // A receiver's numbers come from the network; a sender's from its own encoder.
    startRing(permits, role, timeout1, timeout2, depth, role == 1 ? RtpConst::VideoJumpWindow : 0,
              RtpConst::VideoSmallJump);
    m_payloadSize = payloadSize;
    m_expectKey = true;
    m_lastKeyCounter = -1;
    m_waitEnded = false;
    m_broken = 0;
    m_started = true;
    return true;
}

void Rtp_VideoStock::release()
{
    if (!m_started)
        return;
    qDebug() << "VideoStock Release";
    m_started = false;
    releaseRing();
    m_matrices.clear();
    m_log.flushAll();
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

int Rtp_VideoStock::write(H264_Rtp_Data *packet)
{
    if (!m_started)
        return -1;
    if (!validPacket(packet)) {
        ++m_dropped;
        return -1;
    }
    const quint16 f = packet->extension.frameCounter;
    const bool key = packet->header.marker && !packet->isParity();
    const Place at = place(f, packet->header.sequenceNumber, key, std::max(1, 2 * m_size / 3));
    if (at.missing > 0) {
        if (m_debug)
            qDebug() << "WriteExpand" << at.missing;
        return at.missing;
    }
    if (at.far)
        return -1;
    // The frames before the restart are never completed: the read cursor goes to the next key frame,
    // whichever interval it opens (a sender that started over counts its intervals anew).
    if (at.restarted) {
        m_expectKey = true;
        m_lastKeyCounter = -1;
    }
    const int wire = packet->wireLength();
    if (at.jumped)
        m_slots[size_t(at.slot)]->early = true;
    const int result = at.slot < 0 ? -1 : storeAt(at.slot, packet);
    if (result == 0)
        m_storedBytes.fetch_add(wire, std::memory_order_relaxed);
    if (result < 0 && packet->header.marker)
        m_log.write("write fail keyFrame", QStringLiteral("store"),
                    QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                        .arg(f)
                        .arg(m_lastNumber)
                        .arg(m_free.load())
                        .arg(m_expiry.load())
                        .arg(m_decode.load())
                        .arg(m_read.load())
                        .arg(m_write.load()));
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

namespace {

// Sets the group's fields from its first packet.
void takeFirst(VideoGroup *group, H264_Rtp_Data *p)
{
    group->keyFrameCounter = p->extension.keyFrameCounter;
    group->keyFlag = p->header.marker && !p->isParity();
    group->k = p->extension.k;
    group->m = p->extension.m;
    group->sequenceBase = quint16(p->header.sequenceNumber - (p->extension.packetNumber - 1));
    group->frameTime = p->time;
    group->packets.reset(new std::atomic<H264_Rtp_Data *>[size_t(group->k + group->m)]);
    for (int i = 0; i < group->k + group->m; ++i)
        group->packets[size_t(i)].store(nullptr);
    group->packets[size_t(p->extension.packetNumber - 1)].store(p, std::memory_order_release);
    group->dataCount = p->isParity() ? 0 : 1;
    group->parityCount = p->isParity() ? 1 : 0;
    group->filled.store(true, std::memory_order_release);
}

bool sameBytes(const H264_Rtp_Data *a, const H264_Rtp_Data *b)
{
    return a->wireLength() == b->wireLength() && std::memcmp(a->buffer, b->buffer, size_t(b->wireLength())) == 0;
}

bool agrees(const VideoGroup *group, const H264_Rtp_Data *p)
{
    return p->extension.k == group->k && p->extension.m == group->m
           && quint16(p->header.sequenceNumber - (p->extension.packetNumber - 1)) == group->sequenceBase;
}

// Where the two tellings of a frame differ: its packets and every field they set.
void swapTellings(VideoGroup &a, VideoGroup &b)
{
    const auto swapAtomic = [](auto &x, auto &y) {
        const auto v = x.load();
        x.store(y.load());
        y.store(v);
    };
    std::swap(a.packets, b.packets);
    std::swap(a.k, b.k);
    std::swap(a.m, b.m);
    swapAtomic(a.dataCount, b.dataCount);
    swapAtomic(a.parityCount, b.parityCount);
    swapAtomic(a.keyFlag, b.keyFlag);
    std::swap(a.broken, b.broken);
    std::swap(a.paritySound, b.paritySound);
    std::swap(a.unassembled, b.unassembled);
    std::swap(a.cameFirst, b.cameFirst);
    std::swap(a.sequenceBase, b.sequenceBase);
    std::swap(a.keyFrameCounter, b.keyFrameCounter);
    std::swap(a.frameTime, b.frameTime);
}

// A slot after a frame that just came whose wait starts anew: empty, holding less than a frame, or a
// frame that came ahead of the frames before it (a packet or a frame another host sent ahead of the
// frame's own must not make the frame look old: its own packets come in their turn, a few frames
// later on a slow stream).
bool waitsForPackets(const VideoGroup *next)
{
    return !next->isComplete() || next->early;
}

} // namespace

void Rtp_VideoStock::fillGroup(int slot, H264_Rtp_Data *p)
{
    VideoGroup *group = m_slots[size_t(slot)];
    const qint64 t = now();
    takeFirst(group, p);
    group->created = group->firstFill = group->lastWrite = t;
    ++m_pending;
    waitAfter(slot, t, waitsForPackets);
    if (m_debug && group->keyFlag)
        qDebug() << "fillFirstData isKeyFrame" << group->frameNumber;
    keyFrameWhole(slot);
}

int Rtp_VideoStock::addPacket(int slot, H264_Rtp_Data *p)
{
    VideoGroup *group = m_slots[size_t(slot)];
    if (!agrees(group, p)) {
        ++m_dropped;
        keepRival(slot, p);
        return -1;
    }
    std::atomic<H264_Rtp_Data *> &entry = group->packets[size_t(p->extension.packetNumber - 1)];
    if (const H264_Rtp_Data *present = entry.load()) {
        // The same packet again is a duplicate; other bytes under its number are a second sender's.
        if (!sameBytes(present, p)) {
            group->strayed = true;
            ++m_dropped;
        }
        return -1;
    }
    entry.store(p, std::memory_order_release);
    const qint64 t = now();
    group->lastWrite = t;
    if (p->isParity()) {
        ++group->parityCount;
    } else {
        ++group->dataCount;
        // Parity packets carry no marker, so a key frame whose first arrival was parity learns it here.
        if (p->header.marker)
            group->keyFlag = true;
    }
    keyFrameWhole(slot);
    if (group->isRebuildable() && t - group->created >= m_delay)
        decodeGroup(group);
    return 0;
}

void Rtp_VideoStock::keepRival(int slot, const H264_Rtp_Data *p)
{
    VideoGroup *group = m_slots[size_t(slot)];
    VideoGroup *other = group->other.get();
    if (other && !agrees(other, p)) {
        // A packet of a third telling tells that the frame is contested. It takes the other
        // telling's place unless that one may be shown (whole, with its parity agreeing) or was the
        // group once (a retransmission reader may hold its packets): tellings another host sent
        // ahead of the frame, however many, whole or not, must not leave the frame's own packets
        // nowhere to go.
        group->strayed = true;
        if (other->lent || mayShow(other))
            return;
        group->other.reset();
        other = nullptr;
    }
    if (other) {
        // Other bytes under a number the other telling holds tell no more than that the frame is
        // contested; the same bytes are a duplicate.
        if (const H264_Rtp_Data *held = other->packets[size_t(p->extension.packetNumber - 1)].load()) {
            if (!sameBytes(held, p))
                group->strayed = true;
            return;
        }
    }
    auto copy = std::make_unique<H264_Rtp_Data>();
    if (!copy->parse(p->buffer, p->wireLength(), m_payloadSize))
        return;
    copy->time = p->time;
    copy->time2 = p->time2;
    copy->source = p->source;
    const qint64 t = now();
    group->lastWrite = t;
    waitAfter(slot, t, waitsForPackets);
    if (!other) {
        group->other = std::make_unique<VideoGroup>(group->frameNumber, t);
        other = group->other.get();
        other->cameFirst = false;
        takeFirst(other, copy.release());
    } else {
        const bool parity = copy->isParity();
        other->packets[size_t(p->extension.packetNumber - 1)].store(copy.release(), std::memory_order_release);
        ++(parity ? other->parityCount : other->dataCount);
    }
    // (Its first packet may make it whole already: a frame of one packet, or of one data packet
    // lost and its parity.) It becomes the group only once it may be shown and the group may not:
    // every change of places lends the group's arrays to the other telling for as long as the slot
    // stays, so a telling that is never shown must not take the group from the one in its place.
    // Of two that may both be shown the first keeps the frame: one that took the group while the
    // first still waited for its parity gives it back, and a host that sends a telling of its own
    // right after the frame's does not replace it.
    if (!mayShow(other) || (mayShow(group) && !other->cameFirst))
        return;
    // The packets the group held now stand against it, in place of the ones it takes.
    takeOther(group);
    if (m_debug)
        qDebug() << "frame" << group->frameNumber << "taken from the packets that disagreed";
    keyFrameWhole(slot);
    if (group->isRebuildable() && t - group->created >= m_delay)
        decodeGroup(group);
}

void Rtp_VideoStock::takeOther(VideoGroup *group)
{
    VideoGroup *other = group->other.get();
    {
        std::unique_lock<std::shared_mutex> table(m_table);
        swapTellings(*group, *other);
    }
    // Its arrays were the group's: a retransmission reader may still read them.
    other->lent = true;
    // The frame's own packets came in their turn.
    group->early = false;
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
        m_log.write("fec:decode failed", QStringLiteral("store"),
                    QStringLiteral("%1 %2 %3").arg(group->frameNumber).arg(k).arg(m));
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
            m_log.write("fec:paddingLen", QStringLiteral("store"), QString::number(p->padding));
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
    const int before = m_size;
    const Grown grown = grow(n);
    if (grown == Grown::Refused)
        return false;
    if (m_debug)
        qDebug() << (grown == Grown::InPlace ? "WriteExpand m" : "WriteExpand k") << m_size - before;
    return true;
}

bool Rtp_VideoStock::mayShow(VideoGroup *telling)
{
    if (!telling->isWhole() || telling->parityCount.load() == 0)
        return false;
    // A rebuilt one agrees with the parity it was rebuilt from.
    return !telling->isComplete() || paritySound(telling);
}

bool Rtp_VideoStock::believed(VideoGroup *group)
{
    return !group->broken && (group->rivals() == 0 || (group->isComplete() && paritySound(group)));
}

void Rtp_VideoStock::keyFrameWhole(int slot)
{
    VideoGroup *group = m_slots[size_t(slot)];
    if (m_expectKey && group->keyFlag && group->isWhole() && believed(group))
        unexpectKeyFrame(slot);
}

void Rtp_VideoStock::unexpectKeyFrame(int slot)
{
    // Without depth nothing is handed out: there is no read cursor to move (the slots it was left
    // on may be gone).
    if (m_depth <= 0) {
        m_expectKey = false;
        return;
    }
    const int read = m_read.load();
    const int write = m_write.load();
    if (!m_expectKey || distance(read, slot) >= distance(read, write))
        return;
    m_log.write("unExpectKeyFrame", QStringLiteral("store"),
                QStringLiteral("decodeIndex %1 slot %2").arg(m_decode.load()).arg(slot));
    m_expectKey = false;
    m_waitEnded = true;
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
    // A whole key frame already stored ahead ends the wait at once instead of after the groups
    // before it have aged.
    for (int s = m_read.load(); s != m_write.load() && m_expectKey; s = step(s))
        keyFrameWhole(s);
}

bool Rtp_VideoStock::paritySound(VideoGroup *group)
{
    if (group->paritySound >= 0)
        return group->paritySound == 1;
    const int k = group->k;
    const int m = group->m;
    const int size = m_payloadSize + 2;
    std::vector<char *> data(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i)
        data[size_t(i)] = reinterpret_cast<char *>(group->packets[size_t(i)].load()->buffer + RtpConst::RegionOffset);
    std::vector<QByteArray> coded(size_t(m), QByteArray(size, '\0'));
    std::vector<char *> coding(static_cast<size_t>(m));
    for (int j = 0; j < m; ++j)
        coding[size_t(j)] = coded[size_t(j)].data();
    bool sound = m > 0 && FecCoder::encode(k, m, m_matrices.matrix(k, m), data.data(), coding.data(), size, &m_matrices);
    bool checked = false;
    for (int j = 0; j < m && sound; ++j) {
        const H264_Rtp_Data *parity = group->packets[size_t(k + j)].load();
        if (!parity)
            continue;
        checked = true;
        sound = std::memcmp(parity->buffer + RtpConst::RegionOffset, coding[size_t(j)], size_t(size)) == 0;
    }
    // Without a parity packet to hold it against, a contested frame is not believed (yet).
    if (!checked && sound)
        return false;
    group->paritySound = sound ? 1 : 0;
    return sound;
}

bool Rtp_VideoStock::handOut(VideoGroup *group, std::unique_ptr<MediaFrame> &frame)
{
    std::vector<H264_Rtp_Data *> packets(size_t(group->k));
    for (int i = 0; i < group->k; ++i)
        packets[size_t(i)] = group->packets[size_t(i)].load();
    auto out = std::make_unique<MediaFrame>();
    if (!m_convert.assemble(packets.data(), group->k, out.get())) {
        m_log.write("frame broken", QStringLiteral("store"), QStringLiteral("%1 assemble").arg(group->frameNumber));
        group->unassembled = true;
        return false;
    }
    out->frameNumber = group->frameNumber;
    frame = std::move(out);
    return true;
}

bool Rtp_VideoStock::holdsKeyUnit(const VideoGroup *group)
{
    std::vector<H264_Rtp_Data *> packets(size_t(group->k));
    for (int i = 0; i < group->k; ++i)
        packets[size_t(i)] = group->packets[size_t(i)].load();
    return H264Convert::holdsKeyUnit(packets.data(), group->k);
}

void Rtp_VideoStock::passRead(int slot, VideoGroup *group, FrameReadInfo &info)
{
    info.keyFrameCounter = group->keyFrameCounter;
    info.frameNumber = group->frameNumber;
    info.dataCount = group->dataCount.load();
    info.k = group->k;
    if (group->isFilled())
        --m_pending;
    m_waitEnded = false;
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
    // Two tellings of the frame: the one shown is whole, with its parity agreeing, whichever holds
    // more packets (another host may send more packets than the frame's own, and no parity), and
    // makes an access unit (another host may send a whole one with its parity, that makes none).
    // Of two that may both be shown, the one that came first.
    if (VideoGroup *other = group->other.get()) {
        if (!other->unassembled && other->isComplete() && !other->broken && paritySound(other)
            && (other->cameFirst || !this->believed(group) || group->unassembled))
            takeOther(group);
    }
    // Packets that disagreed about the group: it is shown only whole, with its parity agreeing.
    const bool believed = this->believed(group);
    const bool usable = group->isComplete() && believed && !group->unassembled;
    // A frame that came ahead of the frames before it may be another host's, sent a few frames
    // ahead of the frame's own packets: it is shown once it had the time they take to come.
    const bool early = group->early && age <= std::max(m_depth / 2, 2 * m_delay);

    const bool waited = m_expectKey || m_waitEnded;
    if (m_expectKey) {
        // A whole key frame at the cursor is what the wait is for (the wait itself asks for one: the
        // frames passed meanwhile are not counted again).
        if (group->keyFlag && usable) {
            m_expectKey = false;
        } else {
            if (age <= m_timeout1)
                return false;
            passRead(slot, group, info);
            return true;
        }
    }

    if (group->isFilled() && !believed && group->rivals() > 0) {
        // Two senders claim the frame: neither is shown, and neither decides where a key-frame
        // interval begins. It is passed as a lost frame once its packets had their time.
        if (age <= std::max(m_depth / 2, 2 * m_delay))
            return false;
        m_log.write("frame contested", QStringLiteral("store"),
                    QStringLiteral("%1 rivals %2").arg(group->frameNumber).arg(group->rivals()));
        passUnshown(slot, group, info);
        return true;
    }

    if (group->isFilled() && m_lastKeyCounter >= 0 && group->keyFrameCounter == m_lastKeyCounter) {
        if (!usable) {
            if (age <= std::max(m_depth, 5 * m_delay))
                return false;
            // Not whole: a picture cut short, which the pictures after it would be decoded on.
            m_log.write("frame broken", QStringLiteral("store"),
                        QStringLiteral("%1 : %2 / %3")
                            .arg(group->frameNumber)
                            .arg(group->dataCount.load())
                            .arg(group->k));
            passUnshown(slot, group, info);
            return true;
        }
        if (early)
            return false;
        // The sender begins a new interval with every key picture it makes: a key picture of the
        // interval whose key frame was shown is an old one sent again (anyone may record a key frame
        // and send it with the stream's next numbers), and the pictures after it would be decoded
        // on it. The mark tells one; a picture unmarked that holds a key unit tells another. Only a
        // wait for a key frame takes one: another host may have claimed the next interval with a
        // key frame of its own (which did not decode), and the sender's own key frame of that
        // interval is then what the wait asked for.
        if (waited || !group->keyFlag)
            info.taken = handOut(group, frame);
        if (!waited && (group->keyFlag || (info.taken && holdsKeyUnit(group)))) {
            m_log.write("key frame again", QStringLiteral("store"),
                        QStringLiteral("%1 interval %2").arg(group->frameNumber).arg(group->keyFrameCounter));
            frame.reset();
            info.taken = false;
            passUnshown(slot, group, info);
            return true;
        }
        if (!info.taken) {
            // A whole frame that does not assemble (what another host sent ahead of the frame's
            // own) waits for the frame's own packets, which take the slot, as long as one not
            // whole does.
            if (age <= std::max(m_depth, 5 * m_delay))
                return false;
            passUnshown(slot, group, info);
            return true;
        }
        passRead(slot, group, info);
        return true;
    }

    if (group->isFilled() && group->keyFlag) {
        if (usable && early)
            return false;
        if (usable && handOut(group, frame)) {
            info.taken = true;
            m_lastKeyCounter = group->keyFrameCounter;
            passRead(slot, group, info);
            return true;
        }
        if (age <= m_depth)
            return false;
        m_log.write("decodeExpectKeyFrame 1", QStringLiteral("store"), QString::number(group->frameNumber));
        passUnshown(slot, group, info);
        return true;
    }

    if (m_lastKeyCounter >= 0 && !group->isFilled()) {
        if (age <= std::max(m_depth / 2, 2 * m_delay))
            return false;
        // Lost whole: the pictures after it would be decoded on a picture the decoder never had.
        m_log.write("frame null", QStringLiteral("store"), QString::number(group->frameNumber));
        passUnshown(slot, group, info);
        return true;
    }
    // A frame of another key-frame interval whose own key frame was lost, or what another host sent
    // ahead of the frame's own (a packet, or a whole frame with other counters): the frame's own
    // packets, arriving meanwhile, take the slot; only its time running out sends the cursor to wait
    // for a key frame.
    if (group->isFilled() && age <= std::max(m_depth / 2, 2 * m_delay))
        return false;
    if (group->isFilled() && (!usable || group->rivals() > 0)) {
        // Not whole, or contested: it does not decide where a key-frame interval begins either (a
        // receiving thread held up a moment lets a forged packet's time run out before the frame's
        // own packets are taken).
        m_log.write("frame passed", QStringLiteral("store"),
                    QStringLiteral("%1 rivals %2").arg(group->frameNumber).arg(group->rivals()));
        passUnshown(slot, group, info);
        return true;
    }
    m_log.write("decodeExpectKeyFrame 2", QStringLiteral("store"),
                QStringLiteral("%1 groupIndex %2 decodeLastGroupIndex %3")
                    .arg(slot)
                    .arg(group->keyFrameCounter)
                    .arg(m_lastKeyCounter));
    passUnshown(slot, group, info);
    return true;
}

void Rtp_VideoStock::passUnshown(int slot, VideoGroup *group, FrameReadInfo &info)
{
    passRead(slot, group, info);
    info.unshown = true;
    expectKeyFrame();
}

void Rtp_VideoStock::dropInterval()
{
    if (m_started && m_depth > 0 && !m_expectKey)
        expectKeyFrame();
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
        // While the read cursor waits for a key frame only a key frame's packets are asked for: the
        // frames before it are never shown.
        if (!m_expectKey || group->keyFlag) {
            if (age <= 2 * m_delay)
                return false;
            frameNumber = group->frameNumber;
            fillMissing(group, packets, needed);
        }
    }
    m_nack = step(slot);
    return true;
}

bool Rtp_VideoStock::missingOf(quint16 frameNumber, QVector<quint16> &packets, quint16 &needed)
{
    packets.clear();
    needed = 0;
    if (!m_started)
        return false;
    const int slot = keptSlot(frameNumber);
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
    // Without depth the read cursor stays where it was, and the slots behind the expiry cursor go.
    if (!m_started || m_depth <= 0)
        return false;
    const int slot = m_read.load();
    if (slot == m_write.load())
        return false;
    return !RtpSeq::after(frameNumber, m_slots[size_t(slot)]->frameNumber);
}

int Rtp_VideoStock::readGroup(quint16 frameNumber, const StockReader *reader, VideoGroupView &view) const
{
    view = VideoGroupView();
    if (!m_started || !reader)
        return -1;
    std::shared_lock<std::shared_mutex> table(m_table);
    const int slot = slotFrom(reader->slot, frameNumber);
    if (slot < 0)
        return -1;
    const VideoGroup *group = m_slots[size_t(slot)];
    if (!group->isFilled())
        return 0;
    view.packets = group->packets.get();
    view.k = group->k;
    view.m = group->m;
    view.keyFrame = group->keyFlag;
    view.dataCount = group->dataCount.load();
    return group->k;
}
