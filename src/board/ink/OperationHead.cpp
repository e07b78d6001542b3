#include "board/ink/OperationHead.h"

#include "core/ByteCodec.h"

bool OperationHead::read(const uchar *buffer)
{
    kind = static_cast<int>(readIntBE(buffer));
    number = static_cast<int>(readIntBE(buffer + 4));
    graphicIndex = static_cast<int>(readIntBE(buffer + 8));
    extra = static_cast<int>(readIntBE(buffer + 12));
    return true;
}

bool OperationHead::write(uchar *buffer) const
{
    writeIntBE(buffer, kind);
    writeIntBE(buffer + 4, number);
    writeIntBE(buffer + 8, graphicIndex);
    writeIntBE(buffer + 12, extra);
    return true;
}
