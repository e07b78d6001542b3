#pragma once

#include "core/ByteCodec.h"
#include "net/wire/SeatPosition.h"
#include "net/wire/TextStream.h"

#include <cstring>

// Bounds-checked walk over one frame, used by the command classes. Every step checks the bytes
// that remain (in 64 bits, so no announced count can wrap) before it touches them; after the
// first failure every further step fails too.
class WireReader
{
public:
    WireReader(const uint8_t *bytes, int count, int start)
        : p(bytes), len(bytes && count > 0 ? count : 0), pos(start) {}

    bool ok() const { return good; }
    qint64 remaining() const { return good && pos <= len ? len - pos : 0; }
    qint64 position() const { return pos; }
    // True when n more bytes are present (n counted in 64 bits).
    bool has(qint64 n) const { return good && n >= 0 && pos + n <= len; }

    bool u8(quint8 &v)
    {
        if (!need(1)) return false;
        v = p[pos];
        pos += 1;
        return true;
    }
    bool u16(quint16 &v)
    {
        if (!need(2)) return false;
        v = readShortBE(p + pos);
        pos += 2;
        return true;
    }
    bool u32(quint32 &v)
    {
        if (!need(4)) return false;
        v = readIntBE(p + pos);
        pos += 4;
        return true;
    }
    bool i32(qint32 &v)
    {
        quint32 u = 0;
        if (!u32(u)) return false;
        v = static_cast<qint32>(u);
        return true;
    }
    bool u64(quint64 &v)
    {
        if (!need(8)) return false;
        v = readLongBE(p + pos);
        pos += 8;
        return true;
    }
    bool i64(qint64 &v)
    {
        quint64 u = 0;
        if (!u64(u)) return false;
        v = static_cast<qint64>(u);
        return true;
    }
    bool f32(float &v)
    {
        if (!need(4)) return false;
        v = readFloatBE(p + pos);
        pos += 4;
        return true;
    }
    bool f64(double &v)
    {
        if (!need(8)) return false;
        v = readDoubleBE(p + pos);
        pos += 8;
        return true;
    }
    bool bytes(uint8_t *out, int n)
    {
        if (!need(n)) return false;
        if (n > 0)
            std::memcpy(out, p + pos, static_cast<size_t>(n));
        pos += n;
        return true;
    }
    bool seat(SeatPosition &v)
    {
        if (!need(2)) return false;
        v.readFrom(p + pos);
        pos += 2;
        return true;
    }
    bool text(TextStream &t)
    {
        if (!good || !t.read(p + pos, static_cast<int>(remaining()))) {
            good = false;
            return false;
        }
        pos += t.size();
        return true;
    }

private:
    bool need(qint64 n)
    {
        if (!has(n)) {
            good = false;
            return false;
        }
        return true;
    }

    const uint8_t *p;
    qint64 len;
    qint64 pos;
    bool good = true;
};

// The writing counterpart; the frame block was sized from the same fields beforehand, so a
// failure here means a field changed size in between, or a text that cannot be held.
class WireWriter
{
public:
    WireWriter(uint8_t *bytes, int count, int start)
        : p(bytes), len(bytes && count > 0 ? count : 0), pos(start) {}

    bool ok() const { return good; }

    void u8(quint32 v) { if (need(1)) { p[pos] = static_cast<uint8_t>(v); pos += 1; } }
    void u16(quint32 v) { if (need(2)) { writeUShortBE(p + pos, v); pos += 2; } }
    void u32(quint32 v) { if (need(4)) { writeUIntBE(p + pos, v); pos += 4; } }
    void u64(quint64 v) { if (need(8)) { writeLongBE(p + pos, v); pos += 8; } }
    void f32(float v) { if (need(4)) { writeFloatBE(p + pos, v); pos += 4; } }
    void f64(double v) { if (need(8)) { writeDoubleBE(p + pos, v); pos += 8; } }
    void bytes(const uint8_t *in, int n)
    {
        if (need(n) && n > 0) {
            std::memcpy(p + pos, in, static_cast<size_t>(n));
            pos += n;
        }
    }
    void seat(const SeatPosition &v) { if (need(2)) { v.writeTo(p + pos); pos += 2; } }
    void text(const TextStream &t)
    {
        if (!good || !t.write(p + pos, static_cast<int>(len - pos))) {
            good = false;
            return;
        }
        pos += t.size();
    }

private:
    bool need(qint64 n)
    {
        if (!good || n < 0 || pos + n > len) {
            good = false;
            return false;
        }
        return true;
    }

    uint8_t *p;
    qint64 len;
    qint64 pos;
    bool good = true;
};
