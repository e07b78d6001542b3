#pragma once

#include "net/wire/ByteBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// One encoded command ready to be written behind its 2-byte length: the item of the 5-slot
// frame rings between a sender thread and the socket thread. Owns its C-heap block.
struct FrameRecord
{
    FrameRecord(uint8_t *block, int blockLength) : data(block), length(blockLength) {}
    ~FrameRecord() { std::free(data); }
    FrameRecord(const FrameRecord &) = delete;
    FrameRecord &operator=(const FrameRecord &) = delete;

    // Takes the encoded block of a command that is done with (the command gives it up); null
    // when the command holds no sendable frame.
    static FrameRecord *takeFrom(ByteBuffer &encoded)
    {
        const int n = encoded.length;
        if (!encoded.data || n <= 0 || encoded.isLent())
            return nullptr;
        return new FrameRecord(encoded.takeBlock(), n);
    }

    // Copies the encoded block of a command that stays where it is (a replay cache keeps it).
    static FrameRecord *copyOf(const ByteBuffer &encoded)
    {
        if (!encoded.data || encoded.length <= 0)
            return nullptr;
        auto *block = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(encoded.length)));
        std::memcpy(block, encoded.data, static_cast<size_t>(encoded.length));
        return new FrameRecord(block, encoded.length);
    }

    uint8_t *data = nullptr;
    int length = 0;
};
