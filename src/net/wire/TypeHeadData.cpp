#include "net/wire/TypeHeadData.h"

bool TypeHeadData::write(uint8_t *buffer, int bufferLength) const
{
    if (!buffer || bufferLength < Size)
        return false;
    buffer[0] = static_cast<uint8_t>((type << 3) | (length >> 8));
    buffer[1] = static_cast<uint8_t>(length & 0xFF);
    return true;
}

bool TypeHeadData::read(const uint8_t *buffer, int bufferLength)
{
    if (!buffer || bufferLength < Size)
        return false;
    type = static_cast<quint8>(buffer[0] >> 3);
    length = static_cast<quint16>((buffer[0] & 7) * 256 + buffer[1]);
    return true;
}
