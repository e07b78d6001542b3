#include "net/wire/HeadData.h"

#include "core/ByteCodec.h"

bool HeadData::write(uint8_t *buffer, int length) const
{
    if (!buffer || length < Size)
        return false;
    writeUIntBE(buffer, type);
    writeUIntBE(buffer + 4, number);
    return true;
}

bool HeadData::read(const uint8_t *buffer, int length)
{
    if (!buffer || length < Size)
        return false;
    type = readIntBE(buffer);
    number = readIntBE(buffer + 4);
    return true;
}
