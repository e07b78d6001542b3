#pragma once

#include "net/wire/WireConst.h"

#include <QtGlobal>

// Frame types, finish codes, statuses, sizes and limits of the file link. Both ends and the
// host's registries compile against this one header.
namespace FileLink {

enum FrameType : quint8 {
    KeepAlive = 0,
    DownloadRequest = 1,
    UploadRequest = 2,
    Response = 3,
    Pause = 4,
    Resume = 5,
    Finish = 6,
    Chunk = 7,
    LastChunk = 8,
};

// Codes of the finish frame (type 6).
enum FinishCode : quint8 {
    FinishComplete = 1,
    FinishBatchRefused = 3,
    FinishReadFailed = 250,
    FinishIoFailed = 251,       // writing an upload or reading a download failed on the host
    FinishClaimed = 252,
    FinishUnavailable = 253,
    FinishHashDiffers = 254,
    FinishVerifyFailed = 255,
};

// Statuses of a seat's upload as the host reports them to the collection.
enum UploadStatus : quint8 {
    StatusProgress = 0,
    StatusComplete = 1,
    StatusTransferring = 2,
    StatusStopped = 3,
    StatusPaused = 4,
};

constexpr int ChunkDataSize = 1280;
constexpr int ChunkHeaderSize = 6;            // type head and u32 running number
constexpr int FrameLimit = 4096;
constexpr int CarryInitial = 2048;
constexpr int BasicSize = 6;                  // type head and u32 id
constexpr int Md5Size = 16;
constexpr int Sha256Size = 32;
constexpr int HashSize = Md5Size + Sha256Size;
constexpr int ChallengeSize = 16;
constexpr int TagSize = 32;
constexpr int RequestTailSize = 1 + 8 + HashSize;
constexpr int FinishSize = 7;

// Link supervision, milliseconds.
constexpr int KeepAliveAfterMs = 10000;
constexpr int SilentMs = 20000;
constexpr int CheckSliceMs = 100;
constexpr int ReportEveryMs = 1000;

// Rings between a connection's socket thread and its transfer thread (n slots hold n - 1).
constexpr int InboundCapacity = 100;
constexpr int OutboundCapacity = 10;
// Bytes the socket may hold unsent before the socket thread stops taking frames from the ring.
constexpr qint64 SocketBacklogBytes = 256 * 1024;

// Registries of the host.
constexpr int DownloadsPerFolder = 5;
// Slots of one folder that one address may hold: a linked seat's address two, any other one.
constexpr int DownloadsPerSeatAddress = 2;
constexpr int DownloadsPerOtherAddress = 1;
// A download no larger than a seat chart can be takes no slot: a seat fetches its chart before it
// logs in, whatever the bulk downloads do, and a file this small costs the host a few frames.
constexpr qint64 SlotFreeBytes = WireConst::MaxByteBuffer;
// A download whose peer has taken nothing for this long gives its slot up while another request
// waits for one; its link ends (the seat's client resumes it later).
constexpr qint64 StalledDownloadMs = 5000;
constexpr int ActiveUploadLimit = 5;
// An admitted upload that brings fewer bytes than the floor per second over a whole window gives
// its place to a waiting one.
constexpr qint64 SlowUploadFloorBytesPerSecond = 16 * 1024;
constexpr qint64 SlowUploadWindowMs = 10000;
constexpr int EventRingCapacity = 100;
constexpr int SeatGridSide = 10;
constexpr unsigned char SeatMayUpload = 1;
constexpr unsigned char SeatPaused = 255;
// Connections the host keeps at once, in all and from one address; beyond either bound a newcomer
// takes the place of the idlest connection that serves nothing.
constexpr int MaxConnections = 128;
constexpr int ConnectionsPerAddress = 8;
// UTF-8 bytes of a folder or file name text in a request.
constexpr int MaxNameBytes = 255;

} // namespace FileLink
