#include "board/ink/PayloadCursor.h"

#include "core/ByteCodec.h"

#include <cmath>
#include <limits>

bool PayloadReader::take(int bytes, const uchar *&at)
{
    if (!m_ok || bytes > m_left) {
        m_ok = false;
        return false;
    }
    at = m_data;
    m_data += bytes;
    m_left -= bytes;
    return true;
}

bool PayloadReader::u16(int &value)
{
    const uchar *at = nullptr;
    if (!take(2, at))
        return false;
    value = readShortBE(at);
    return true;
}

bool PayloadReader::u32(quint32 &value)
{
    const uchar *at = nullptr;
    if (!take(4, at))
        return false;
    value = readIntBE(at);
    return true;
}

bool PayloadReader::i32(int &value)
{
    quint32 raw = 0;
    if (!u32(raw))
        return false;
    value = static_cast<int>(raw);
    return true;
}

bool PayloadReader::u31(int &value)
{
    quint32 raw = 0;
    if (!u32(raw))
        return false;
    if (raw > quint32(std::numeric_limits<int>::max())) {
        m_ok = false;
        return false;
    }
    value = static_cast<int>(raw);
    return true;
}

bool PayloadReader::f64(double &value)
{
    const uchar *at = nullptr;
    if (!take(8, at))
        return false;
    value = readDoubleBE(at);
    if (!std::isfinite(value)) {
        m_ok = false;
        return false;
    }
    return true;
}

bool PayloadReader::point(QPointF &value)
{
    double x = 0, y = 0;
    if (!f64(x) || !f64(y))
        return false;
    value = QPointF(x, y);
    return true;
}

bool PayloadReader::line(QLineF &value)
{
    QPointF p1, p2;
    if (!point(p1) || !point(p2))
        return false;
    value = QLineF(p1, p2);
    return true;
}

bool PayloadReader::rect(QRectF &value)
{
    double x = 0, y = 0, w = 0, h = 0;
    if (!f64(x) || !f64(y) || !f64(w) || !f64(h))
        return false;
    value = QRectF(x, y, w, h);
    return true;
}

bool PayloadReader::count(int &value, int entrySize)
{
    if (!u16(value))
        return false;
    if (qint64(value) * entrySize > m_left) {
        m_ok = false;
        return false;
    }
    return true;
}

uchar *PayloadWriter::take(int bytes)
{
    if (!m_ok || bytes > m_left) {
        m_ok = false;
        return nullptr;
    }
    uchar *at = m_data;
    m_data += bytes;
    m_left -= bytes;
    return at;
}

void PayloadWriter::u16(int value)
{
    if (value < 0 || value > 0xFFFF) {
        m_ok = false;
        return;
    }
    if (uchar *at = take(2))
        writeUShortBE(at, static_cast<quint32>(value));
}

void PayloadWriter::u32(quint32 value)
{
    if (uchar *at = take(4))
        writeUIntBE(at, value);
}

void PayloadWriter::f64(double value)
{
    if (uchar *at = take(8))
        writeDoubleBE(at, value);
}

void PayloadWriter::point(const QPointF &value)
{
    f64(value.x());
    f64(value.y());
}

void PayloadWriter::line(const QLineF &value)
{
    point(value.p1());
    point(value.p2());
}

void PayloadWriter::rect(const QRectF &value)
{
    f64(value.x());
    f64(value.y());
    f64(value.width());
    f64(value.height());
}
