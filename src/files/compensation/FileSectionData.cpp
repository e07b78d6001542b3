#include "files/compensation/FileSectionData.h"

#include "core/ByteCodec.h"

bool FileSectionData::write(uint8_t *buffer, int length) const
{
    if (!buffer || length < Size)
        return false;
    writeUShortBE(buffer, first);
    writeUShortBE(buffer + 2, last);
    return true;
}

bool FileSectionData::read(const uint8_t *buffer, int length)
{
    if (!buffer || length < Size)
        return false;
    first = readShortBE(buffer);
    last = readShortBE(buffer + 2);
    return true;
}
