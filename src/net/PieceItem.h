#pragma once

#include <cstdint>
#include <cstdlib>

// One received file-piece datagram, whole (kind, u32 file identity, u32 piece number, data), as it
// waits for the distribution receiver. Owns its heap block.
struct PieceItem
{
    PieceItem(uint8_t *block, int length) : block(block), length(length) {}
    ~PieceItem() { std::free(block); }
    PieceItem(const PieceItem &) = delete;
    PieceItem &operator=(const PieceItem &) = delete;

    uint8_t *block = nullptr;
    int length = 0;
};
