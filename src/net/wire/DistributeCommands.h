#pragma once

#include "net/wire/BasicCommand.h"

#include <array>
#include <vector>

// Commands of a multicast file distribution on the control link (codes 51 to 57 and 71).

// Code 54, seat to central: which pieces of a range the seat holds.
class DistributeReportCommand : public BasicCommand
{
public:
    static constexpr int MinFrameSize = 20;
    bool write() override;
    bool read() override;

    quint32 fileId = 0;
    quint32 firstPiece = 0;
    quint16 pieceCount = 0;
    TextStream bitmap;  // bit 1 = firstPiece, set = held; empty = the whole range is held
};

// Codes 55 (seat to central: files still needed from peers) and 71 (central to seat: the files
// of a distribution).
class DistributeFileCommand : public BasicCommand
{
public:
    static constexpr int MinFrameSize = 10;
    bool write() override;
    bool read() override;

    std::vector<quint32> fileIds;
};

// Code 57, seat to central: one file's receive progress and state.
class DistributeProgressCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 17;
    bool write() override;
    bool read() override;

    quint32 fileId = 0;
    quint32 progress = 0;
    quint8 state = 0;
};

// Code 52, central to seat: one file of the round.
class DistributeAttributeCommand : public BasicCommand
{
public:
    static constexpr int MinFrameSize = 70;
    bool write() override;
    bool read() override;

    quint32 fileId = 0;
    quint64 size = 0;
    std::array<uint8_t, WireConst::Md5Size + WireConst::Sha256Size> hashes{}; // MD5, then SHA-256
    TextStream fileName;
};

// Code 51, central to seat: the distribution stage.
class DistributeStageCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 12;
    bool write() override;
    bool read() override;

    quint16 count = 0;
    quint16 stage = 0;  // 1 round begins, 2 files prepared, 3 completion, 0 round ends
};

// Code 53, central to seat: the end-of-round question, three parallel lists with one entry per
// file of the round.
class DistributeAskCommand : public BasicCommand
{
public:
    static constexpr int MinFrameSize = 12;
    bool write() override;
    bool read() override;

    std::vector<quint32> identities;
    std::vector<quint32> firstPieces;
    std::vector<quint32> lastPieces;
};

// Code 56, central to seat: a peer to fetch missing pieces from.
class DistributePeerCommand : public BasicCommand
{
public:
    static constexpr int MinFrameSize = 16;
    bool write() override;
    bool read() override;

    quint32 identity = 0;
    quint16 port = 0;
    TextStream address;
};
