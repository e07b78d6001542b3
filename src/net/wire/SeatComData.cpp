#include "net/wire/SeatComData.h"

#include "core/ByteCodec.h"
#include "net/wire/WireConst.h"

SeatData::SeatData(quint32 row, quint32 column, const QString &name)
    : row(row), column(column), name(name)
{
}

bool SeatData::write(uint8_t *buffer, int length) const
{
    if (!buffer || length < 10)
        return false;
    writeUIntBE(buffer, row);
    writeUIntBE(buffer + 4, column);
    if (!name.write(buffer + 8, length - 8))
        writeUShortBE(buffer + 8, 0);
    return true;
}

bool SeatData::read(const uint8_t *buffer, int length)
{
    if (!buffer || length < 10)
        return false;
    row = readIntBE(buffer);
    column = readIntBE(buffer + 4);
    if (!name.read(buffer + 8, length - 8))
        name.setText(QString());
    return true;
}

bool SeatComData::gridFits() const
{
    return rowCount >= 1 && rowCount <= quint32(WireConst::MaxSeatGrid) && columnCount >= 1
        && columnCount <= quint32(WireConst::MaxSeatGrid);
}

bool SeatComData::seatFits(const SeatData &seat) const
{
    return seat.row >= 1 && seat.row <= rowCount && seat.column >= 1 && seat.column <= columnCount;
}

int SeatComData::size() const
{
    int total = 10 + teamName.size() + userName.size();
    for (const SeatData &seat : seats) {
        if (seatFits(seat))
            total += seat.size();
    }
    return total;
}

bool SeatComData::write(uint8_t *buffer, int length) const
{
    if (!buffer || length <= 11 || !gridFits() || !teamName.isValid() || !userName.isValid()
        || length < size())
        return false;
    writeUIntBE(buffer, rowCount);
    writeUIntBE(buffer + 4, columnCount);
    int at = 8;
    teamName.write(buffer + at, length - at);
    at += teamName.size();
    const int countAt = at;
    at += 2;
    int count = 0;
    for (const SeatData &seat : seats) {
        if (!seatFits(seat))
            continue;
        seat.write(buffer + at, length - at);
        at += seat.size();
        ++count;
    }
    writeUShortBE(buffer + countAt, static_cast<quint32>(count));
    return userName.write(buffer + at, length - at);
}

bool SeatComData::read(const uint8_t *buffer, int length)
{
    seats.clear();
    teamName.setText(QString());
    userName.setText(QString());
    if (!buffer || length < 12)
        return false;
    rowCount = readIntBE(buffer);
    columnCount = readIntBE(buffer + 4);
    if (!gridFits())
        return false;
    if (!teamName.read(buffer + 8, length - 8))
        return true;
    int at = 8 + teamName.size();
    if (length - at < 2)
        return true;
    const int count = static_cast<int16_t>(readShortBE(buffer + at));
    at += 2;
    for (int i = 0; i < count; ++i) {
        SeatData seat;
        if (!seat.read(buffer + at, length - at))
            break;
        at += seat.size();
        if (seatFits(seat))
            seats.append(seat);
    }
    if (at < length && !userName.read(buffer + at, length - at))
        userName.setText(QString());
    return true;
}

QByteArray SeatComData::toByteArray() const
{
    const int total = size();
    if (total > WireConst::MaxByteBuffer)
        return QByteArray();
    QByteArray bytes(total, '\0');
    if (!write(reinterpret_cast<uint8_t *>(bytes.data()), total))
        return QByteArray();
    return bytes;
}

bool SeatComData::fromByteArray(const QByteArray &bytes)
{
    return read(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
}
