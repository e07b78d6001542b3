#include "media/rtp/RtpMemory.h"

#include <cstdlib>
#include <cstring>

namespace RtpMemory {

unsigned char *alloc(int size)
{
    if (size <= 0)
        return nullptr;
    const size_t rounded = (size_t(size) + 15) & ~size_t(15);
    return static_cast<unsigned char *>(std::aligned_alloc(16, rounded));
}

unsigned char *allocZeroed(int size)
{
    unsigned char *block = alloc(size);
    if (block)
        std::memset(block, 0, size_t(size));
    return block;
}

} // namespace RtpMemory
