#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>

// Big-endian codecs of every wire format and byte-packed record. None of them checks bounds:
// the record that calls them has checked its length first.

inline void writeUShortBE(uint8_t *out, quint32 value)
{
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

inline void writeShortBE(uint8_t *out, qint32 value)
{
    writeUShortBE(out, static_cast<quint32>(value));
}

// Always unsigned; a caller that wants a signed value reinterprets it.
inline quint16 readShortBE(const uint8_t *in)
{
    return static_cast<quint16>((in[0] << 8) | in[1]);
}

inline void writeUIntBE(uint8_t *out, quint32 value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

inline void writeIntBE(uint8_t *out, qint32 value)
{
    writeUIntBE(out, static_cast<quint32>(value));
}

inline quint32 readIntBE(const uint8_t *in)
{
    return (quint32(in[0]) << 24) | (quint32(in[1]) << 16) | (quint32(in[2]) << 8) | quint32(in[3]);
}

inline void writeLongBE(uint8_t *out, quint64 value)
{
    writeUIntBE(out, static_cast<quint32>(value >> 32));
    writeUIntBE(out + 4, static_cast<quint32>(value));
}

inline quint64 readLongBE(const uint8_t *in)
{
    return (quint64(readIntBE(in)) << 32) | readIntBE(in + 4);
}

// IEEE-754 bit patterns, most significant byte first. Every NaN is written in one canonical
// form so that two ends (and a re-encoded record) agree byte for byte.
void writeFloatBE(uint8_t *out, float value);
float readFloatBE(const uint8_t *in);
void writeDoubleBE(uint8_t *out, double value);
double readDoubleBE(const uint8_t *in);

// Bit sets count from 1 at the most significant bit of the first byte.
inline int getBit(const uint8_t *bytes, int n)
{
    return (bytes[(n - 1) / 8] & (0x80 >> ((n - 1) % 8))) ? 1 : 0;
}

inline void setBit(uint8_t *bytes, int n, int value)
{
    const uint8_t mask = static_cast<uint8_t>(0x80 >> ((n - 1) % 8));
    if (value)
        bytes[(n - 1) / 8] |= mask;
    else
        bytes[(n - 1) / 8] &= static_cast<uint8_t>(~mask);
}

// 16-bit sequence numbers that wrap from 65535 to 0: a is later than b when the forward
// distance from b to a is 1..10001. gap receives the count of numbers strictly between them
// along the decided direction; it is left alone when a equals b.
bool seqAfter(quint16 a, quint16 b, int &gap);
bool seqNotAfter(quint16 a, quint16 b, int &gap);

// 32 hexadecimal characters (a UUID without braces or hyphens) to 16 bytes. The characters are
// not validated; false only when the text is not 32 characters long.
bool hexToBytes16(const QString &text, uint8_t *out);
