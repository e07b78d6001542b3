#pragma once

#include <QtGlobal>

#include <cstdint>

// The key of one seat: row and column counted from 1, two raw bytes on every wire (row first).
// (0, 0) is no particular seat; (255, 255) the whole class team.
struct SeatPosition
{
    static constexpr int Size = 2;

    quint8 row = 0;
    quint8 column = 0;

    SeatPosition() = default;
    SeatPosition(quint8 r, quint8 c) : row(r), column(c) {}

    quint16 seatValue() const { return static_cast<quint16>(row * 256 + column); }
    void setSeatValue(quint16 v)
    {
        row = static_cast<quint8>(v >> 8);
        column = static_cast<quint8>(v & 0xFF);
    }

    void writeTo(uint8_t *out) const
    {
        out[0] = row;
        out[1] = column;
    }
    void readFrom(const uint8_t *in)
    {
        row = in[0];
        column = in[1];
    }

    bool operator==(const SeatPosition &o) const { return row == o.row && column == o.column; }
    bool operator!=(const SeatPosition &o) const { return !(*this == o); }
    bool operator<(const SeatPosition &o) const
    {
        return row != o.row ? row < o.row : column < o.column;
    }
};
