#pragma once

#include <QtGlobal>

// Codes, sizes and limits of the compensation link, the TCP link over which a seat fetches the
// pieces of a distributed file it missed.
namespace Compensation {

enum CommandType : quint8 {
    KeepAlive = 0,
    Verify = 1,
    Connected = 2,
    Series = 3,
    Fragment = 4,
    End = 5,
    Data = 6,
    LastData = 7,
};

constexpr int PieceSize = 1280;
constexpr int HeadSize = 2;
constexpr int MaxBodyLength = 2047;
constexpr int MaxFrameSize = HeadSize + MaxBodyLength;

constexpr int BasicSize = 3;          // head and id: commands 2 and 5
constexpr int SeriesSize = 15;        // id, identity, first, last
constexpr int FragmentFixedSize = 13; // id, identity, base, and the three counts follow
constexpr int VerifySize = 51;        // id, challenge, tag
constexpr int DataHeaderSize = 7;     // id and piece number before the piece's bytes
constexpr int ChallengeSize = 16;
constexpr int TagSize = 32;

// An offset is piece - base + 1: the base itself is 1, the last piece one request can name is
// base + 65534.
constexpr quint32 MaxOffset = 65535;
constexpr int MaxPointSetCount = 255;
// A fragment request is closed once its encoded size reaches this, far below the frame limit.
constexpr int FragmentCloseSize = 1024;

// The frame parser's limit and carry of every compensation connection.
constexpr int FrameLimit = 4096;
constexpr int CarryCapacity = 2048;
constexpr int InboundCapacity = 100;
constexpr int OutboundCapacity = 10;

// Link supervision, both ends.
constexpr qint64 KeepAliveMs = 10000;
constexpr qint64 OvertimeMs = 20000;
constexpr int CheckIntervalMs = 100;
// A connection that has not proved the link key by then is closed, whatever it sends meanwhile:
// keep-alives and refused tags do not extend it.
constexpr qint64 VerifyWithinMs = 10000;

// Where a connection stands against the server's connection cap. Only a waiting connection may be
// pushed out for a newcomer; the host and the channel race for it with a compare-exchange, so a
// connection is either verified or pushed out, never both.
enum class Admission : int {
    Waiting = 0,
    Verified = 1,
    Evicted = 2,
};

} // namespace Compensation
