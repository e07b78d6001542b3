#include "net/framing/ParseBuffer.h"

#include <cstdlib>
#include <cstring>

ParseBuffer::ParseBuffer(int frameLimit, int initialCarry)
    : limit(frameLimit)
{
    if (initialCarry > 0) {
        carry = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(initialCarry)));
        carryCapacity = carry ? initialCarry : 0;
    }
}

ParseBuffer::~ParseBuffer()
{
    std::free(carry);
}

void ParseBuffer::setInput(const uint8_t *bytes, int count)
{
    data = bytes;
    position = 0;
    end = (bytes && count > 0) ? count : 0;
}

void ParseBuffer::release()
{
    std::free(carry);
    carry = nullptr;
    carryLength = 0;
    carryCapacity = 0;
}

void ParseBuffer::reserveCarry(int size)
{
    if (size < carryLength)
        size = carryLength;
    auto *block = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(size > 0 ? size : 1)));
    if (carryLength > 0)
        std::memcpy(block, carry, static_cast<size_t>(carryLength));
    std::free(carry);
    carry = block;
    carryCapacity = size;
}
