#pragma once

#include <QtGlobal>

// A seat's place in the session's member map: row then column, both counted from 1. Ordered by
// row, then column, as unsigned bytes.
struct MemberPosition
{
    quint8 row = 0;
    quint8 column = 0;

    quint16 seatValue() const { return static_cast<quint16>(row * 256 + column); }
    void setSeatValue(quint16 value)
    {
        row = static_cast<quint8>(value >> 8);
        column = static_cast<quint8>(value & 0xFF);
    }
    bool operator==(const MemberPosition &other) const { return seatValue() == other.seatValue(); }
    bool operator<(const MemberPosition &other) const { return seatValue() < other.seatValue(); }
};
