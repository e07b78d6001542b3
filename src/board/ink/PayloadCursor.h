#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QtGlobal>

// Reads the big-endian fields of a record payload without ever passing its end: every read
// first checks that the bytes are there, and a list count is checked against the bytes left
// before anything is allocated for it. Once a read fails every later read fails too. Doubles
// must be finite: a stored coordinate that is NaN or infinite makes the payload bad.
class PayloadReader
{
public:
    PayloadReader(const uchar *data, int length)
        : m_data(data)
        , m_left(length > 0 && data ? length : 0)
    {
    }

    bool u16(int &value);
    bool u32(quint32 &value);
    bool i32(int &value);
    // A u32 that must fit an int (a width, a row): larger values make the payload bad.
    bool u31(int &value);
    bool f64(double &value);
    bool point(QPointF &value);
    bool line(QLineF &value);
    bool rect(QRectF &value);
    // Reads a u16 count and checks that count entries of entrySize bytes follow.
    bool count(int &value, int entrySize);

    bool ok() const { return m_ok; }
    // True when every byte was read and nothing failed.
    bool finished() const { return m_ok && m_left == 0; }

private:
    bool take(int bytes, const uchar *&at);

    const uchar *m_data;
    int m_left;
    bool m_ok = true;
};

// Writes the fields of a payload into a buffer of a known length; a write past the end is
// refused and makes ok() false.
class PayloadWriter
{
public:
    PayloadWriter(uchar *data, int length)
        : m_data(data)
        , m_left(length > 0 && data ? length : 0)
    {
    }

    void u16(int value);
    void u32(quint32 value);
    void i32(int value) { u32(static_cast<quint32>(value)); }
    void f64(double value);
    void point(const QPointF &value);
    void line(const QLineF &value);
    void rect(const QRectF &value);

    bool ok() const { return m_ok; }

private:
    uchar *take(int bytes);

    uchar *m_data;
    int m_left;
    bool m_ok = true;
};
