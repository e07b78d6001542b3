#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

// One encoded command ready to be written behind its 2-byte length: the item of the 5-slot
// frame rings between a sender thread and the socket thread. Owns its C-heap block.
struct FrameRecord
{
    FrameRecord(uint8_t *block, int blockLength) : data(block), length(blockLength) {}
    ~FrameRecord() { std::free(data); }
    FrameRecord(const FrameRecord &) = delete;
    FrameRecord &operator=(const FrameRecord &) = delete;

    uint8_t *data = nullptr;
    int length = 0;
};
