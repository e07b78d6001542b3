#pragma once

#include <QString>

#include <cstdint>
#include <cstdlib>

// One received file-piece datagram, whole (kind, u32 file identity, u32 piece number, data), as it
// waits for the distribution receiver, with the address it came from (the receiver takes pieces
// of one sender only). Owns its heap block.
struct PieceItem
{
    PieceItem(uint8_t *block, int length, const QString &senderAddress = QString())
        : block(block), length(length), senderAddress(senderAddress)
    {
    }
    ~PieceItem() { std::free(block); }
    PieceItem(const PieceItem &) = delete;
    PieceItem &operator=(const PieceItem &) = delete;

    uint8_t *block = nullptr;
    int length = 0;
    QString senderAddress;
};
