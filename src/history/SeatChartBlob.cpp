#include "history/SeatChartBlob.h"

#include <QDebug>
#include <QtEndian>

namespace {

void putU16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void putU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

bool putText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > SeatChartBlob::maxBlockLength)
        return false;
    putU16(out, static_cast<quint16>(utf8.size()));
    out.append(utf8);
    return true;
}

class Reader
{
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}

    bool u16(quint16 *value)
    {
        if (m_data.size() - m_pos < 2)
            return false;
        *value = qFromBigEndian<quint16>(m_data.constData() + m_pos);
        m_pos += 2;
        return true;
    }
    bool u32(quint32 *value)
    {
        if (m_data.size() - m_pos < 4)
            return false;
        *value = qFromBigEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    bool text(QString *value)
    {
        quint16 count = 0;
        if (!u16(&count) || count > SeatChartBlob::maxBlockLength || m_data.size() - m_pos < count)
            return false;
        *value = QString::fromUtf8(m_data.constData() + m_pos, count);
        m_pos += count;
        return true;
    }

private:
    const QByteArray &m_data;
    int m_pos = 0;
};

} // namespace

QByteArray SeatChartBlob::encode(const SeatChart &chart)
{
    QByteArray out;
    bool ok = chart.seats.size() <= 0xFFFF;
    putU32(out, chart.rowCount);
    putU32(out, chart.columnCount);
    ok = ok && putText(out, chart.teamName);
    putU16(out, static_cast<quint16>(chart.seats.size()));
    for (int i = 0; ok && i < chart.seats.size(); ++i) {
        const SeatChartSeat &seat = chart.seats.at(i);
        putU32(out, seat.row);
        putU32(out, seat.column);
        ok = putText(out, seat.name);
    }
    ok = ok && putText(out, chart.userName);
    if (!ok || out.size() > maxBlockLength) {
        qWarning() << "seat chart too large" << out.size();
        return QByteArray();
    }
    return out;
}

bool SeatChartBlob::decode(const QByteArray &blob, SeatChart *chart)
{
    Reader reader(blob);
    SeatChart parsed;
    quint16 count = 0;
    if (!reader.u32(&parsed.rowCount) || !reader.u32(&parsed.columnCount) || !reader.text(&parsed.teamName)
        || !reader.u16(&count))
        return false;
    for (int i = 0; i < count; ++i) {
        SeatChartSeat seat;
        if (!reader.u32(&seat.row) || !reader.u32(&seat.column) || !reader.text(&seat.name))
            return false;
        parsed.seats.append(seat);
    }
    if (!reader.text(&parsed.userName))
        return false;
    *chart = parsed;
    return true;
}
