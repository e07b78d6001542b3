#pragma once

#include <QtGlobal>

// Codes, sizes, time-outs and bounds of the retransmission (NACK) link, both ends.
namespace NackConst {

// Frame types (the 5-bit type of the TypeHeadData head). Odd types go from client to server,
// even ones back; 0 is the heartbeat of both ends.
enum Type : quint8 {
    Heartbeat = 0,
    Request = 1,
    Reply = 2,
    RequestVideo = 3,
    ReplyVideo = 4,
    RequestAudio = 5,
    ReplyAudio = 6,
    CancelVideo = 7,
    CancelVideoEcho = 8,
    CancelAudio = 9,
    CancelAudioEcho = 10,
};

constexpr int HeadSize = 2;
constexpr int MaxBody = 2047;
constexpr int FrameLimit = 4096;
constexpr int CarryInitial = 2048;
constexpr int ChallengeSize = 16;
constexpr int TagSize = 32;
// Replies of at most this many bytes (head included) are gone notices, longer ones carry a packet.
constexpr int VideoGoneMaxFrame = 34;
constexpr int AudioGoneMaxFrame = 27;

// `needed` of a request for a frame the receiver knows nothing of; values from NeededFromStore on
// are taken as "k, whatever the frame holds".
constexpr quint16 NeededUnknown = 65535;
constexpr quint16 NeededFromStore = 32768;

// Timing, milliseconds.
constexpr int HeartbeatAfterMs = 10000;
constexpr int SilentMs = 20000;
constexpr int ConnectWaitMs = 3000;
constexpr int RetryWaitMs = 1500;
constexpr int SliceMs = 100;
// A serving pass that found nothing to do waits this long for new requests before looking again.
constexpr int IdleWaitMs = 5;

// Link clocks run modulo 2^32 - 1 (not 2^32), as both ends compute them.
constexpr quint32 ClockModulus = 4294967295u;
inline quint32 wrapTime(qint64 ms) { return quint32(quint64(ms) % ClockModulus); }
// b - a on that clock.
inline quint32 interval(quint32 a, quint32 b) { return b >= a ? b - a : b - a - 1; }

// Client book ring capacities (a ring of n holds n - 1 entries).
constexpr int OutgoingRing = 200;
constexpr int TimeoutRing = 100;
constexpr int VideoReplyRing = 300;
constexpr int AudioReplyRing = 100;
constexpr int CancelReplyRing = 100;
constexpr int PeerQueue = 10;
constexpr int ReplyPushTries = 3;

// Server bounds: one server may face every seat of a class at once, so what one connection can
// hold is capped, and so are the connections, in all and from one address; beyond either bound a
// newcomer takes the place of the idlest connection that has no request queued.
constexpr int MaxChannels = 128;
constexpr int ChannelsPerAddress = 4;
constexpr int VerifyWithinMs = 10000;       // a connection that has not proved itself by then is closed
constexpr int MaxVideoRequests = 256;       // queued video requests of one connection
constexpr int MaxAudioNumbers = 1024;       // queued audio sequence numbers of one connection
constexpr qint64 WriteBacklog = 256 * 1024; // unsent reply bytes before serving waits for the peer
// A connection whose peer takes none of its replies for this long is closed (it does not read).
constexpr int WriteStallMs = 5000;
constexpr uint ChannelStackSize = 512 * 1024;

// What one connection is sent. Each packet at most once within a window (twice the time a sender's
// store keeps a slot for its readers), at most ServedCapacity of them noted.
constexpr int ServedWindowMs = 10000;
constexpr int ServedCapacity = 8192;
// Reply bytes per second: this multiple of the stream's own rate (measured over the window), never
// less than the floor, in bursts of at most ReplyBurstMs at that rate.
constexpr int ReplyRateMultiple = 2;
constexpr qint64 ReplyRateFloor = 128 * 1024;
constexpr int ReplyBurstMs = 1000;
constexpr int StreamRateWindowMs = 2000;
// A connection out of budget looks again after this long.
constexpr int BudgetWaitMs = 20;

} // namespace NackConst
