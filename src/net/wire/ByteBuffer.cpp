#include "net/wire/ByteBuffer.h"

#include "net/wire/WireConst.h"

#include <cstdlib>
#include <cstring>
#include <utility>

ByteBuffer::~ByteBuffer()
{
    dropBlock();
}

ByteBuffer::ByteBuffer(ByteBuffer &&other) noexcept
    : data(std::exchange(other.data, nullptr)),
      length(std::exchange(other.length, 0)),
      lent(std::exchange(other.lent, false))
{
}

ByteBuffer &ByteBuffer::operator=(ByteBuffer &&other) noexcept
{
    if (this != &other) {
        dropBlock();
        data = std::exchange(other.data, nullptr);
        length = std::exchange(other.length, 0);
        lent = std::exchange(other.lent, false);
    }
    return *this;
}

void ByteBuffer::dropBlock()
{
    if (!lent)
        std::free(data);
    data = nullptr;
    lent = false;
}

void ByteBuffer::resize(int n)
{
    // Sizes are signed 16-bit on the wire; anything that does not even fit 16 bits is refused
    // the same way instead of wrapping round to a small positive size.
    int wanted = (n >= 0 && n <= 0xFFFF) ? static_cast<int16_t>(n) : -1;
    if (wanted != length || lent) {
        length = wanted;
        dropBlock();
    } else if (data) {
        return;
    }
    if (length > 0)
        data = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(length)));
}

void ByteBuffer::lend(const uint8_t *block, int blockLength)
{
    dropBlock();
    data = const_cast<uint8_t *>(block);
    length = block ? blockLength : 0;
    lent = true;
}

void ByteBuffer::detach()
{
    if (!lent)
        return;
    data = nullptr;
    length = 0;
    lent = false;
}

uint8_t *ByteBuffer::takeBlock()
{
    if (lent)
        return nullptr;
    uint8_t *block = data;
    data = nullptr;
    length = 0;
    return block;
}

bool ByteBuffer::assign(const uint8_t *bytes, int count)
{
    if (count < 0 || count > WireConst::MaxByteBuffer) {
        resize(count < 0 ? -1 : count);
        return false;
    }
    resize(count);
    if (count > 0)
        std::memcpy(data, bytes, static_cast<size_t>(count));
    return true;
}
