#pragma once

#include <QtGlobal>

// Wire constants of the media streams: RTP packets with the system's header extension and parity.
namespace RtpConst {

constexpr int PayloadSize = 1022;          // payload room of one video packet in every stream
constexpr int RegionSize = PayloadSize + 2; // parity region: data length field + payload + padding

constexpr int RtpHeaderSize = 12;
constexpr int VideoHeaderSize = 32;        // RTP header + extension prefix + video extension fields
constexpr int AudioHeaderSize = 25;        // RTP header + extension prefix + audio extension fields
constexpr int RegionOffset = 30;           // coded region starts at the data length field

constexpr quint8 FirstByte = 0x90;         // version 2, no padding, extension, no CSRC
constexpr quint8 ExtensionPrefix[4] = {0xBE, 0xDE, 0x00, 0x01};
constexpr quint8 VideoExtensionTag = 0x0F;
constexpr quint8 AudioExtensionTag = 0x08;

constexpr int PayloadTypeH264 = 96;
constexpr int PayloadTypeParity = 97;
constexpr int PayloadTypeSpeex = 98;
constexpr int PayloadTypeSpeexRebuilt = 99; // audio frame rebuilt from the next packet's redundant copy

constexpr int NalTypeIdr = 5;
constexpr int NalTypeSps = 7;
constexpr int NalTypePps = 8;
constexpr int NalTypeStapA = 24;
constexpr int NalTypeFuA = 28;

constexpr int MaxParity = 255;
// Upper bound of k + m accepted from the wire: 4096 packets of 1022 bytes is a 4 MB frame, far
// above any picture the encoders make, and keeps a forged header from sizing huge groups.
constexpr int MaxGroupPackets = 4096;
constexpr int MaxPayloadSize = 8192;
// What a receiver accepts as a stream's payload size from a control command: a packet of it (with
// its 32 header bytes) stays within one Ethernet frame, and one of these small sizes is the least a
// picture stream can use. The stores add their own alignment rule.
constexpr int MinStreamPayloadSize = 254;
constexpr int MaxStreamPayloadSize = 1438;
constexpr bool isStreamPayloadSize(int size) { return size >= MinStreamPayloadSize && size <= MaxStreamPayloadSize; }

// Packet stores.
constexpr int StockSlots = 25 * 15;
constexpr int StockGrowStep = 25;
// Growth bound: a forged frame or sequence number can ask for up to 10001 slots at a time; past this
// size a store refuses to grow until expired slots are freed.
constexpr int StockMaxSlots = StockSlots * 64;
constexpr int StockPermits = 10;
// What a stream's sender takes of them for one frame; the retransmission server's reply batches
// share the rest.
constexpr int FramePermits = 8;
constexpr int StockTimeout1 = 3000;
constexpr int StockTimeout2 = 5000;
constexpr int ReceiverDepth = 500;
constexpr int RepairDelayMin = 30;
constexpr int RepairDelayMax = 100;
constexpr int AudioLeadSlots = 5;
constexpr int SeqAfterSpan = 10001;
// How far ahead of the newest number a receiver's store moves at once: about five seconds of frames
// (25 a second) or of sound packets (50 a second). A packet further away, either way, is dropped
// and counted; no slot is made for it, so one forged number cannot move the store.
constexpr int VideoJumpWindow = 128;
constexpr int AudioJumpWindow = 256;
// A jump of up to a second is taken at once; a larger one within the window only once a run of
// packets confirms it, as a restart is (below), though the numbers in between keep their slots.
constexpr int VideoSmallJump = 25;
constexpr int AudioSmallJump = 50;
// A sender that really started over (or a receiver that lost more than the window) is followed
// once this many packets far from the window came in a row, in sequence and close to each other,
// or fewer of them when they bring a key frame; never on one packet.
constexpr int RestartRunPackets = 8;
constexpr int RestartKeyRunPackets = 3;
// Such a run breaks when its packets are further apart than this (milliseconds, or sequence numbers).
constexpr int RestartRunGapMs = 1000;
constexpr int RestartRunSequenceGap = 64;
// and it is followed only once no packet came inside the window for this long: packets with the
// sender's address forged cannot move a store while the real stream keeps arriving.
constexpr int RestartQuietMs = 1000;
// A slot filled: this many empty slots after it start their wait anew (RtpSlotRing::waitAfter).
constexpr int WaitAfterFill = 8;

// Parity packets of a frame of k data packets: ceil(k / 5), at most 255.
constexpr int parityCountFor(int k) { return k <= 0 ? 0 : ((k + 4) / 5 > MaxParity ? MaxParity : (k + 4) / 5); }

} // namespace RtpConst
