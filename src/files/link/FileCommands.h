#pragma once

#include "files/link/FileLinkConst.h"
#include "net/wire/ByteBuffer.h"
#include "net/wire/TextStream.h"
#include "net/wire/TypeHeadData.h"

#include <QtGlobal>

#include <array>

class WireReader;
class WireWriter;

// The common form of every file-link frame: the two-byte type head and a u32 id (the request id,
// or the running number of a chunk). Like every command it owns its encoded block; a receive
// step may lend it a received frame for the time of a read.
class FileBasicCommand : public ByteBuffer
{
public:
    FileBasicCommand() = default;
    explicit FileBasicCommand(quint8 type, quint32 id = 0);
    ~FileBasicCommand() override = default;

    // Encodes head and body into the own block; false (no block left) when the fields do not fit
    // one frame.
    virtual bool write();
    // Parses head and body from the block; false when the frame is shorter than its fields or
    // than its own counts announce. Never reads beyond `length` bytes.
    virtual bool read();
    virtual qint64 encodedSize() const { return FileLink::BasicSize; }

    TypeHeadData head;
    quint32 id = 0;

protected:
    virtual void writeBody(WireWriter &) const {}
    virtual bool readBody(WireReader &) { return true; }
};

// Types 1 (download) and 2 (upload).
class FileRequestCommand : public FileBasicCommand
{
public:
    using FileBasicCommand::FileBasicCommand;

    // The tail (flag, u64, hashes) goes out when the flag is 1 or the u64 is above 0.
    bool hasTail() const { return flag == 1 || value > 0; }
    qint64 encodedSize() const override;

    std::array<uint8_t, FileLink::ChallengeSize> challenge{};
    std::array<uint8_t, FileLink::TagSize> tag{};
    TextStream folder;
    TextStream name;
    quint8 row = 0;
    quint8 column = 0;
    quint8 flag = 0;
    quint64 value = 0;
    std::array<uint8_t, FileLink::Md5Size> md5{};
    std::array<uint8_t, FileLink::Sha256Size> sha256{};

protected:
    void writeBody(WireWriter &writer) const override;
    bool readBody(WireReader &reader) override;
};

// Type 3. A download response carries an empty text and the hashes; an upload response the
// stored name and no hashes.
class FileResponseCommand : public FileBasicCommand
{
public:
    FileResponseCommand() : FileBasicCommand(FileLink::Response) {}
    qint64 encodedSize() const override;

    quint64 value = 0;
    TextStream text;
    std::array<uint8_t, FileLink::Md5Size> md5{};
    std::array<uint8_t, FileLink::Sha256Size> sha256{};

protected:
    void writeBody(WireWriter &writer) const override;
    bool readBody(WireReader &reader) override;
};

// Type 6.
class FileFinishCommand : public FileBasicCommand
{
public:
    FileFinishCommand() : FileBasicCommand(FileLink::Finish) {}
    FileFinishCommand(quint32 requestId, quint8 finishCode)
        : FileBasicCommand(FileLink::Finish, requestId), code(finishCode) {}
    qint64 encodedSize() const override { return FileLink::FinishSize; }

    quint8 code = FileLink::FinishComplete;

protected:
    void writeBody(WireWriter &writer) const override;
    bool readBody(WireReader &reader) override;
};
