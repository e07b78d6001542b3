#include "media/rtp/H264Packer.h"

#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/NalHeader.h"
#include "media/rtp/RtpConst.h"

#include <QtEndian>

#include <x264.h>

#include <algorithm>
#include <cstring>

namespace {

struct Body
{
    const unsigned char *bytes;
    int length;
};

std::unique_ptr<H264_Rtp_Data> newPacket(const H264FrameInfo &frame, int payloadLength, int payloadSize,
                                         bool padded)
{
    const int size = RtpConst::VideoHeaderSize + (padded ? payloadSize : payloadLength);
    auto packet = std::make_unique<H264_Rtp_Data>(size, padded ? payloadSize - payloadLength : 0);
    packet->frameKind = frame.frameKind;
    packet->time = frame.time;
    packet->time2 = frame.time2;
    packet->extension.dataLength = quint16(payloadLength);
    return packet;
}

} // namespace

int H264Packer::startCodeLength(const unsigned char *bytes, int length)
{
    int i = 0;
    while (i < length && bytes[i] == 0)
        ++i;
    if (i < length && bytes[i] == 0x01)
        return i + 1;
    return 0;
}

H264Packer::Packets H264Packer::packNals(const H264FrameInfo &frame, const x264_nal_t *nals, int count,
                                         int payloadSize, bool padded)
{
    std::vector<H264NalUnit> units;
    units.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        H264NalUnit unit;
        unit.bytes = nals[i].p_payload;
        unit.length = nals[i].i_payload;
        unit.startCodeLength = startCodeLength(unit.bytes, unit.length);
        units.push_back(unit);
    }
    return pack(frame, units, payloadSize, padded);
}

H264Packer::Packets H264Packer::pack(const H264FrameInfo &frame, const std::vector<H264NalUnit> &units,
                                     int payloadSize, bool padded)
{
    Packets packets;
    const int n = payloadSize;
    if (n < 3 || n > RtpConst::MaxPayloadSize)
        return packets;

    std::vector<Body> bodies;
    for (const H264NalUnit &unit : units) {
        const int length = unit.length - unit.startCodeLength;
        if (unit.bytes && length > 0)
            bodies.push_back({unit.bytes + unit.startCodeLength, length});
    }

    size_t i = 0;
    while (i < bodies.size()) {
        const Body &body = bodies[i];
        const int L = body.length;
        if (L > n) {
            const NalHeader nal = NalHeader::fromByte(body.bytes[0]);
            NalHeader indicator;
            indicator.nri = nal.nri;
            indicator.type = RtpConst::NalTypeFuA;
            const int fragment = n - 2;
            int offset = 1;
            while (offset < L) {
                const int take = std::min(fragment, L - offset);
                FuHeader fu;
                fu.s = offset == 1 ? 1 : 0;
                fu.e = offset + take == L ? 1 : 0;
                fu.type = nal.type;
                auto packet = newPacket(frame, take + 2, n, padded);
                packet->buffer[32] = indicator.toByte();
                packet->buffer[33] = fu.toByte();
                std::memcpy(packet->buffer + 34, body.bytes + offset, size_t(take));
                packets.push_back(std::move(packet));
                offset += take;
            }
            ++i;
            continue;
        }
        const bool last = i + 1 == bodies.size();
        if (last || L + bodies[i + 1].length + 5 > n) {
            auto packet = newPacket(frame, L, n, padded);
            std::memcpy(packet->buffer + 32, body.bytes, size_t(L));
            packets.push_back(std::move(packet));
            ++i;
            continue;
        }

        size_t end = i + 2;
        int payload = L + bodies[i + 1].length + 5;
        while (end < bodies.size() && payload + bodies[end].length + 2 <= n) {
            payload += bodies[end].length + 2;
            ++end;
        }
        auto packet = newPacket(frame, payload, n, padded);
        NalHeader stap;
        stap.type = RtpConst::NalTypeStapA;
        int at = 33;
        for (size_t u = i; u < end; ++u) {
            stap.nri = std::max(stap.nri, NalHeader::fromByte(bodies[u].bytes[0]).nri);
            qToBigEndian<quint16>(quint16(bodies[u].length), packet->buffer + at);
            std::memcpy(packet->buffer + at + 2, bodies[u].bytes, size_t(bodies[u].length));
            at += 2 + bodies[u].length;
        }
        packet->buffer[32] = stap.toByte();
        packets.push_back(std::move(packet));
        i = end;
    }
    return packets;
}
