#pragma once

#include "net/wire/IDataStream.h"

#include <QtGlobal>

// The 2-byte header of the retransmission, file and peer-link commands: a 5-bit type and an
// 11-bit body length. The writer does not mask; callers keep type <= 31 and length <= 2047.
class TypeHeadData : public IDataStream
{
public:
    static constexpr int Size = 2;

    int size() const override { return Size; }
    bool write(uint8_t *buffer, int length) const override;
    bool read(const uint8_t *buffer, int length) override;

    // The type of a raw frame, from its first byte, without parsing it.
    static quint8 typeOf(quint8 firstByte) { return static_cast<quint8>((firstByte >> 3) & 31); }

    quint8 type = 0;
    quint16 length = 0;
};
