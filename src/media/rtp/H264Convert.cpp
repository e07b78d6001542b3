#include "media/rtp/H264Convert.h"

#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/NalHeader.h"
#include "media/rtp/RtpConst.h"

#include <QtEndian>

#include <cstdlib>
#include <cstring>

namespace {

const unsigned char LongStart[4] = {0, 0, 0, 1};

// One pass over the packets; with out null it only measures. False on an impossible payload.
bool walk(H264_Rtp_Data *const *packets, int count, unsigned char *out, qint64 &size, bool &key)
{
    using namespace RtpConst;
    size = 0;
    key = false;
    bool first = true;
    bool fragmentOpen = false; // an FU-A unit begun in this frame whose fragments so far all arrived
    auto put = [&](const unsigned char *bytes, int length) {
        if (out)
            std::memcpy(out + size, bytes, size_t(length));
        size += length;
    };
    auto startCode = [&](bool longForm) {
        put(longForm ? LongStart : LongStart + 1, longForm ? 4 : 3);
        first = false;
    };

    for (int i = 0; i < count; ++i) {
        const H264_Rtp_Data *p = packets[i];
        if (!p) {
            fragmentOpen = false;
            continue;
        }
        const int length = p->extension.dataLength;
        if (!p->buffer || length < 1 || VideoHeaderSize + length > p->bufferSize)
            return false;
        const unsigned char *payload = p->buffer + VideoHeaderSize;
        const int type = payload[0] & 31;
        if (type == NalTypeStapA) {
            int at = 1;
            if (at >= length)
                return false;
            while (at < length) {
                if (at + 2 > length)
                    return false;
                const int unit = qFromBigEndian<quint16>(payload + at);
                at += 2;
                if (unit < 1 || at + unit > length)
                    return false;
                const int unitType = payload[at] & 31;
                startCode(first || unitType == NalTypeSps || unitType == NalTypePps);
                put(payload + at, unit);
                at += unit;
            }
        } else if (type == NalTypeFuA) {
            if (length < 2)
                return false;
            const FuHeader fu = FuHeader::fromByte(payload[1]);
            if (fu.s) {
                startCode(first);
                const unsigned char rebuilt = quint8((payload[0] & 0xE0) | fu.type);
                put(&rebuilt, 1);
                fragmentOpen = true;
            }
            // A fragment whose unit began in a lost packet would only corrupt the unit before it.
            if (fragmentOpen)
                put(payload + 2, length - 2);
            if (fu.e)
                fragmentOpen = false;
        } else {
            fragmentOpen = false;
            startCode(first || type == NalTypeSps || type == NalTypePps);
            put(payload, length);
            if (type == NalTypeIdr || type == NalTypeSps || type == NalTypePps)
                key = true;
        }
    }
    return !first;
}

} // namespace

bool H264Convert::holdsKeyUnit(H264_Rtp_Data *const *packets, int count)
{
    using namespace RtpConst;
    const auto keyUnit = [](int type) { return type == NalTypeIdr || type == NalTypeSps || type == NalTypePps; };
    for (int i = 0; packets && i < count; ++i) {
        const H264_Rtp_Data *p = packets[i];
        if (!p || !p->buffer)
            continue;
        const int length = p->extension.dataLength;
        if (length < 1 || VideoHeaderSize + length > p->bufferSize)
            continue;
        const unsigned char *payload = p->buffer + VideoHeaderSize;
        const int type = payload[0] & 31;
        if (type == NalTypeStapA) {
            for (int at = 1; at + 2 < length;) {
                const int unit = qFromBigEndian<quint16>(payload + at);
                at += 2;
                if (unit < 1 || at + unit > length)
                    break;
                if (keyUnit(payload[at] & 31))
                    return true;
                at += unit;
            }
        } else if (type == NalTypeFuA) {
            if (length >= 2 && FuHeader::fromByte(payload[1]).s && keyUnit(FuHeader::fromByte(payload[1]).type))
                return true;
        } else if (keyUnit(type)) {
            return true;
        }
    }
    return false;
}

bool H264Convert::assemble(H264_Rtp_Data *const *packets, int count, MediaFrame *frame) const
{
    if (!packets || !frame || count <= 0)
        return false;
    qint64 size = 0;
    bool key = false;
    if (!walk(packets, count, nullptr, size, key) || size > qint64(RtpConst::MaxGroupPackets) * 2 * RtpConst::MaxPayloadSize)
        return false;
    auto *block = static_cast<unsigned char *>(std::malloc(size_t(size)));
    if (!block)
        return false;
    walk(packets, count, block, size, key);

    const H264_Rtp_Data *firstPresent = nullptr;
    for (int i = 0; i < count && !firstPresent; ++i)
        firstPresent = packets[i];

    frame->freeData();
    frame->mallocated = true;
    frame->data = block;
    frame->size = int(size);
    frame->frameKind = key ? 1 : 3;
    frame->time = firstPresent->time;
    frame->time2 = firstPresent->time2;
    return true;
}
