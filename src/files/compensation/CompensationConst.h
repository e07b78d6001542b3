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

// Connections one service keeps at once, in all and from one address (every one holds two
// threads). Beyond either bound a newcomer takes the place of the idlest connection that serves
// no request; a seat fetches one file at a time from a peer.
constexpr int MaxChannels = 256;
constexpr int ChannelsPerAddress = 4;
// A serving thread with nothing to do sleeps at most this long before it looks again at what
// other connections change (the stock permits); everything of its own connection rings it.
constexpr int IdleWaitMs = 100;

} // namespace Compensation
