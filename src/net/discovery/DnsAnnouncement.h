#pragma once

#include "core/AppVersion.h"
#include "net/wire/ByteBuffer.h"
#include "net/wire/IDataStream.h"
#include "net/wire/SeatPosition.h"
#include "net/wire/TextStream.h"
#include "net/wire/WireConst.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdint>

// The records of one discovery announcement:
//   0 kind 10 | 1 DnsIdentityInfo (48) | 49 DnsSeatInfo (78) | 127 DnsNoticeInfo (14 + n)
// 141 + n bytes in all, n being the host name's UTF-8 byte count.

// Who announces: the caster's 16-byte UUID and its tag under the shared link key.
class DnsIdentityInfo : public IDataStream
{
public:
    int size() const override { return WireConst::DnsIdentitySize; }
    bool write(uint8_t *buffer, int length) const override;
    bool read(const uint8_t *buffer, int length) override;

    uint8_t casterId[WireConst::CasterIdSize] = {};
    uint8_t tag[WireConst::VerifyTagSize] = {};
};

// The seat map of a running central session; all zero when none runs.
//   0 seat-file key (MD5 16 + SHA-256 32) | 48 u16 control-link port | 50 rows << 4 | columns
//   51 occupied bitmap (13) | 64 flags (0x80 password) | 65 all-seat bitmap (13)
// Seat bit i = (row - 1) * columnCount + column, counted from the top bit of the first byte.
class DnsSeatInfo : public IDataStream
{
public:
    static constexpr uint8_t PasswordFlag = 0x80;

    int size() const override { return WireConst::DnsSeatInfoSize; }
    // Seats outside the grid, and every seat of a grid that is larger than 10 x 10, set no bit:
    // nothing is written past a bitmap.
    bool write(uint8_t *buffer, int length) const override;
    // A grid with a side above 10 carries no session: both counts read as 0 and the lists stay
    // empty, whatever the bitmaps hold.
    bool read(const uint8_t *buffer, int length) override;

    // Zeroes the 13 bytes and sets the bit of every seat of both lists.
    void fillSeatBitmap(uint8_t *out) const;
    void clearSeats();
    bool passwordRequired() const { return (flags & PasswordFlag) != 0; }
    void setPasswordRequired(bool on) { flags = on ? PasswordFlag : 0; }
    bool gridFits() const;

    uint8_t seatFileKey[WireConst::SeatFileKeySize] = {};
    quint16 seatPort = 0;
    int rowCount = 0;
    int columnCount = 0;
    uint8_t flags = 0;
    QList<SeatPosition> occupiedSeats;
    QList<SeatPosition> freeSeats;

private:
    int bitOf(const SeatPosition &seat) const;
    void markSeats(const QList<SeatPosition> &seats, uint8_t *bitmap) const;
};

bool equalSeatBitmaps(const uint8_t *a, const uint8_t *b);

// The announcer's file-service port, host name and version (the only little-endian words of
// every wire format of the system).
//   0 u16 file port | 2 u16 0 | 4 text host name (2 + n) | 6 + n version, four u16 little-endian
class DnsNoticeInfo : public IDataStream
{
public:
    int size() const override;
    bool write(uint8_t *buffer, int length) const override;
    // The version stays 0 when its eight bytes are missing after the host name.
    bool read(const uint8_t *buffer, int length) override;

    quint16 filePort = 0;
    quint16 reserved = 0;
    TextStream hostName;
    AppVersion version;
};

// One announcement as sent or received. A received one owns the datagram it was built from.
class DnsAnnouncement
{
public:
    DnsAnnouncement() = default;
    // Takes over a heap block (freed with std::free) of the given length.
    DnsAnnouncement(uint8_t *block, int length);
    ~DnsAnnouncement() = default;

    DnsAnnouncement(const DnsAnnouncement &) = delete;
    DnsAnnouncement &operator=(const DnsAnnouncement &) = delete;

    // The length a datagram must have by its own host-name count; -1 when it is shorter than
    // the fixed part or the count is impossible. A received datagram is kept only when its
    // length equals this.
    static int impliedLength(const uint8_t *datagram, int length);

    // Builds the datagram from the three records; false when it cannot hold them.
    bool compose(uint8_t kind = WireConst::DatagramAnnouncement);
    bool parseIdentity();
    bool parseSeatInfo();
    bool parseNotice();

    ByteBuffer datagram;
    DnsIdentityInfo identity;
    DnsSeatInfo seatInfo;
    DnsNoticeInfo notice;
    QByteArray senderAddress;
    qint64 receiveTime = 0;

private:
    bool parsePart(IDataStream &part, int offset, int partLength);
};
