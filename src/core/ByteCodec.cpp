
#include "core/ByteCodec.h"
#include <QString>

#include <cmath>
#include <cstring>
#include <limits>

void writeFloatBE(uint8_t *out, float value)
{
    quint32 bits = 0x7FFFFFFFu;
    if (!std::isnan(value))
        std::memcpy(&bits, &value, sizeof bits);
    writeUIntBE(out, bits);
}

float readFloatBE(const uint8_t *in)
{
    const quint32 bits = readIntBE(in);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    return value;
}

void writeDoubleBE(uint8_t *out, double value)
{
    quint64 bits = 0x7FFFFFFFFFFFFFFFull;
    if (!std::isnan(value))
        std::memcpy(&bits, &value, sizeof bits);
    writeLongBE(out, bits);
}

double readDoubleBE(const uint8_t *in)
{
    const quint64 bits = readLongBE(in);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isnan(value))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

bool seqAfter(quint16 a, quint16 b, int &gap)
{
    if (a == b)
        return false;
    if (a > b) {
        const int d = a - b - 1;
        if (d <= 10000) {
            gap = d;
            return true;
        }
        gap = 65535 - (a - b);
        return false;
    }
    const int d = b - a - 1;
    if (d <= 10000) {
        gap = d;
        return false;
    }
    gap = 65535 - (b - a);
    return true;
}

bool seqNotAfter(quint16 a, quint16 b, int &gap)
{
    if (a == b)
        return true;
    return !seqAfter(a, b, gap);
}

bool hexToBytes16(const QString &text, uint8_t *out)
{
    if (text.size() != 32)
        return false;
    const QString upper = text.toUpper();
    auto nibble = [](QChar c) {
        const int u = c.unicode();
        return u < ':' ? u - '0' : u - 55;
    };
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<uint8_t>((nibble(upper[2 * i]) << 4) + nibble(upper[2 * i + 1]));
    return true;
}
