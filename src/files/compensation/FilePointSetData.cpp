#include "files/compensation/FilePointSetData.h"

#include "core/ByteCodec.h"

bool FilePointSetData::write(uint8_t *buffer, int length) const
{
    if (!buffer || length < Size)
        return false;
    writeUShortBE(buffer, offset);
    buffer[2] = count;
    return true;
}

bool FilePointSetData::read(const uint8_t *buffer, int length)
{
    if (!buffer || length < Size)
        return false;
    offset = readShortBE(buffer);
    count = buffer[2];
    return true;
}
