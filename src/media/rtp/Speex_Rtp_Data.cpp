#include "media/rtp/Speex_Rtp_Data.h"

#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpMemory.h"

#include <cstdlib>
#include <cstring>

Speex_Rtp_Data::Speex_Rtp_Data(int size)
    : buffer(RtpMemory::allocZeroed(size))
    , bufferSize(buffer ? size : 0)
{
    header.payloadType = RtpConst::PayloadTypeSpeex;
}

Speex_Rtp_Data::~Speex_Rtp_Data()
{
    std::free(buffer);
}

bool Speex_Rtp_Data::parse(const unsigned char *datagram, int length)
{
    using namespace RtpConst;
    if (!datagram || length < AudioHeaderSize || datagram[0] != FirstByte
        || (datagram[1] & 0x7F) != PayloadTypeSpeex)
        return false;
    RtpHeader h;
    h.parse(datagram);
    RtpAudioExtension ext;
    ext.parse(datagram);
    if (AudioHeaderSize + int(ext.length1) + int(ext.length2) != length)
        return false;

    unsigned char *copy = RtpMemory::alloc(length);
    if (!copy)
        return false;
    std::memcpy(copy, datagram, size_t(length));
    std::free(buffer);
    buffer = copy;
    bufferSize = length;
    header = h;
    extension = ext;
    readHeaderFields();
    return true;
}

void Speex_Rtp_Data::writeHeaderFields()
{
    header.timestamp = quint32(quint64(time) * 90);
}

void Speex_Rtp_Data::readHeaderFields()
{
    time = qint64(header.timestamp / 90u);
}

void Speex_Rtp_Data::writePacket()
{
    header.write(buffer);
    extension.write(buffer);
}
