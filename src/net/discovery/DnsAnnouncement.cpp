#include "net/discovery/DnsAnnouncement.h"

#include "core/ByteCodec.h"

#include <cstdlib>
#include <cstring>

using namespace WireConst;

namespace {

void writeUShortLE(uint8_t *out, quint16 value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

quint16 readUShortLE(const uint8_t *in)
{
    return static_cast<quint16>(in[0] | (in[1] << 8));
}

constexpr int OccupiedOffset = 51;
constexpr int FlagOffset = 64;
constexpr int AllSeatOffset = 65;
constexpr int NoticeHostNameOffset = 4;

} // namespace

bool DnsIdentityInfo::write(uint8_t *buffer, int length) const
{
    if (!buffer || length < size())
        return false;
    std::memcpy(buffer, casterId, CasterIdSize);
    std::memcpy(buffer + CasterIdSize, tag, VerifyTagSize);
    return true;
}

bool DnsIdentityInfo::read(const uint8_t *buffer, int length)
{
    if (!buffer || length < size())
        return false;
    std::memcpy(casterId, buffer, CasterIdSize);
    std::memcpy(tag, buffer + CasterIdSize, VerifyTagSize);
    return true;
}

bool DnsSeatInfo::gridFits() const
{
    return rowCount >= 0 && columnCount >= 0 && rowCount <= MaxSeatGrid && columnCount <= MaxSeatGrid
        && rowCount * columnCount <= SeatBitmapBits;
}

int DnsSeatInfo::bitOf(const SeatPosition &seat) const
{
    if (!gridFits() || seat.row < 1 || seat.column < 1 || seat.row > rowCount || seat.column > columnCount)
        return 0;
    return (seat.row - 1) * columnCount + seat.column;
}

void DnsSeatInfo::markSeats(const QList<SeatPosition> &seats, uint8_t *bitmap) const
{
    for (const SeatPosition &seat : seats) {
        const int bit = bitOf(seat);
        if (bit > 0)
            setBit(bitmap, bit, 1);
    }
}

void DnsSeatInfo::fillSeatBitmap(uint8_t *out) const
{
    std::memset(out, 0, SeatBitmapSize);
    markSeats(occupiedSeats, out);
    markSeats(freeSeats, out);
}

void DnsSeatInfo::clearSeats()
{
    occupiedSeats.clear();
    freeSeats.clear();
}

bool DnsSeatInfo::write(uint8_t *buffer, int length) const
{
    if (!buffer || length < size())
        return false;
    std::memcpy(buffer, seatFileKey, SeatFileKeySize);
    writeUShortBE(buffer + 48, seatPort);
    buffer[50] = gridFits() ? static_cast<uint8_t>(rowCount * 16 + columnCount) : 0;
    std::memset(buffer + OccupiedOffset, 0, SeatBitmapSize);
    markSeats(occupiedSeats, buffer + OccupiedOffset);
    buffer[FlagOffset] = flags & PasswordFlag;
    fillSeatBitmap(buffer + AllSeatOffset);
    return true;
}

bool DnsSeatInfo::read(const uint8_t *buffer, int length)
{
    if (!buffer || length < size())
        return false;
    clearSeats();
    std::memcpy(seatFileKey, buffer, SeatFileKeySize);
    seatPort = readShortBE(buffer + 48);
    rowCount = buffer[50] >> 4;
    columnCount = buffer[50] & 0x0F;
    flags = buffer[FlagOffset];
    if (!gridFits()) {
        rowCount = 0;
        columnCount = 0;
        return true;
    }
    const int bits = rowCount * columnCount;
    const uint8_t *occupied = buffer + OccupiedOffset;
    const uint8_t *all = buffer + AllSeatOffset;
    for (int i = 1; i <= bits; ++i) {
        const int row = (i + columnCount - 1) / columnCount;
        const SeatPosition seat(static_cast<quint8>(row), static_cast<quint8>(i - columnCount * (row - 1)));
        if (getBit(occupied, i))
            occupiedSeats.append(seat);
        else if (getBit(all, i))
            freeSeats.append(seat);
    }
    return true;
}

bool equalSeatBitmaps(const uint8_t *a, const uint8_t *b)
{
    return std::memcmp(a, b, SeatBitmapSize) == 0;
}

int DnsNoticeInfo::size() const
{
    return DnsNoticeFixedSize + (hostName.length > 0 ? hostName.length : 0);
}

bool DnsNoticeInfo::write(uint8_t *buffer, int length) const
{
    if (!buffer || length < size() || !hostName.isValid())
        return false;
    writeUShortBE(buffer, filePort);
    writeUShortBE(buffer + 2, reserved);
    if (!hostName.write(buffer + NoticeHostNameOffset, length - NoticeHostNameOffset))
        return false;
    uint8_t *v = buffer + NoticeHostNameOffset + hostName.size();
    writeUShortLE(v, version.major);
    writeUShortLE(v + 2, version.minor);
    writeUShortLE(v + 4, version.patch);
    writeUShortLE(v + 6, version.build);
    return true;
}

bool DnsNoticeInfo::read(const uint8_t *buffer, int length)
{
    if (!buffer || length < 6)
        return false;
    filePort = readShortBE(buffer);
    reserved = readShortBE(buffer + 2);
    version = AppVersion();
    if (!hostName.read(buffer + NoticeHostNameOffset, length - NoticeHostNameOffset))
        return false;
    const int at = NoticeHostNameOffset + hostName.size();
    if (length - at >= 8) {
        const uint8_t *v = buffer + at;
        version = AppVersion(readUShortLE(v), readUShortLE(v + 2), readUShortLE(v + 4), readUShortLE(v + 6));
    }
    return true;
}

DnsAnnouncement::DnsAnnouncement(uint8_t *block, int length)
{
    if (block && length > 0 && length <= MaxByteBuffer) {
        datagram.data = block;
        datagram.length = length;
    } else {
        std::free(block);
    }
}

int DnsAnnouncement::impliedLength(const uint8_t *datagram, int length)
{
    if (!datagram || length < DnsAnnouncementFixedSize)
        return -1;
    const int hostBytes = static_cast<int16_t>(readShortBE(datagram + DnsNoticeOffset + NoticeHostNameOffset));
    if (hostBytes < 0 || DnsAnnouncementFixedSize + hostBytes > MaxByteBuffer)
        return -1;
    return DnsAnnouncementFixedSize + hostBytes;
}

bool DnsAnnouncement::compose(uint8_t kind)
{
    const int total = 1 + identity.size() + seatInfo.size() + notice.size();
    if (total > MaxByteBuffer)
        return false;
    datagram.resize(total);
    if (datagram.length != total || !datagram.data)
        return false;
    uint8_t *out = datagram.data;
    out[0] = kind;
    return identity.write(out + DnsIdentityOffset, total - DnsIdentityOffset)
        && seatInfo.write(out + DnsSeatInfoOffset, total - DnsSeatInfoOffset)
        && notice.write(out + DnsNoticeOffset, total - DnsNoticeOffset);
}

bool DnsAnnouncement::parsePart(IDataStream &part, int offset, int partLength)
{
    if (!datagram.data || datagram.length < offset + partLength)
        return false;
    return part.read(datagram.data + offset, datagram.length - offset);
}

bool DnsAnnouncement::parseIdentity()
{
    return parsePart(identity, DnsIdentityOffset, DnsIdentitySize);
}

bool DnsAnnouncement::parseSeatInfo()
{
    return parsePart(seatInfo, DnsSeatInfoOffset, DnsSeatInfoSize);
}

bool DnsAnnouncement::parseNotice()
{
    return parsePart(notice, DnsNoticeOffset, 6);
}
