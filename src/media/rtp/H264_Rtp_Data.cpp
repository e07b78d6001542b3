#include "media/rtp/H264_Rtp_Data.h"

#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpMemory.h"

#include <cstdlib>
#include <cstring>

H264_Rtp_Data::H264_Rtp_Data(int size, int pad)
    : buffer(RtpMemory::allocZeroed(size))
    , bufferSize(buffer ? size : 0)
    , padding(pad)
{
}

H264_Rtp_Data::H264_Rtp_Data() = default;

H264_Rtp_Data::~H264_Rtp_Data()
{
    std::free(buffer);
}

int H264_Rtp_Data::payloadTypeOf(const unsigned char *datagram, int length)
{
    if (!datagram || length <= RtpConst::RtpHeaderSize || datagram[0] != RtpConst::FirstByte)
        return -1;
    const int type = datagram[1] & 0x7F;
    if (type == RtpConst::PayloadTypeH264 || type == RtpConst::PayloadTypeParity
        || type == RtpConst::PayloadTypeSpeex)
        return type;
    return -1;
}

bool H264_Rtp_Data::parse(const unsigned char *datagram, int length, int payloadSize)
{
    using namespace RtpConst;
    if (!datagram || length < VideoHeaderSize || payloadSize < 1 || payloadSize > MaxPayloadSize)
        return false;
    const int type = payloadTypeOf(datagram, length);
    if (type != PayloadTypeH264 && type != PayloadTypeParity)
        return false;

    RtpHeader h;
    h.parse(datagram);
    RtpVideoExtension ext;
    ext.parse(datagram);

    const int k = ext.k;
    const int m = ext.m;
    const int number = ext.packetNumber;
    if (k < 1 || k + m > MaxGroupPackets || number < 1 || number > k + m)
        return false;

    int size = 0;
    if (type == PayloadTypeParity) {
        if (number <= k || length != VideoHeaderSize + payloadSize)
            return false;
        size = length;
    } else {
        if (number > k || ext.dataLength > payloadSize || VideoHeaderSize + ext.dataLength != length)
            return false;
        size = m > 0 ? VideoHeaderSize + payloadSize : length;
    }

    unsigned char *copy = RtpMemory::alloc(size);
    if (!copy)
        return false;
    std::memcpy(copy, datagram, size_t(length));
    if (size > length)
        std::memset(copy + length, 0, size_t(size - length));

    std::free(buffer);
    buffer = copy;
    bufferSize = size;
    header = h;
    extension = ext;
    readHeaderFields();
    return true;
}

void H264_Rtp_Data::writeHeaderFields()
{
    extension.dataLength = quint16(bufferSize - padding - RtpConst::VideoHeaderSize);
    header.timestamp = quint32(quint64(time) * 90);
    header.marker = frameKind == 1 || frameKind == 2;
}

void H264_Rtp_Data::readHeaderFields()
{
    padding = isParity() ? 0 : bufferSize - extension.dataLength - RtpConst::VideoHeaderSize;
    frameKind = header.marker ? 1 : 3;
    time = time2 = qint64(header.timestamp / 90u);
}

void H264_Rtp_Data::writePacket()
{
    header.write(buffer);
    extension.write(buffer);
}

void H264_Rtp_Data::writeParityHead()
{
    header.write(buffer);
    RtpVideoExtension::writePrefix(buffer);
    extension.writeFields(buffer);
}
