#pragma once

#include "net/wire/ByteBuffer.h"
#include "net/wire/HeadData.h"
#include "net/wire/TextStream.h"
#include "net/wire/WireConst.h"

#include <QtGlobal>

class WireReader;
class WireWriter;

// One control-link message: its encoded frame (HeadData and body, without the u16 length), the
// header fields, and two values that never go on the wire: the host-clock time of receipt or
// of an accepted answer, and the number of the connection it arrived on.
//
// A sender fills the fields and calls write, which encodes into the command's own block. A
// receive step lends the received frame (ByteBuffer::lend), calls read and detaches again.
class BasicCommand : public ByteBuffer
{
public:
    static constexpr int FrameSize = 8;

    BasicCommand();
    ~BasicCommand() override;

    // Encodes head and body into the own block. false when the frame cannot be encoded (a text
    // or list too long for a 32767-byte frame); the command is then left without a block and
    // cannot be sent.
    virtual bool write();
    // Parses head and body from the block; false when the frame is shorter than the layout or
    // than its own counts announce. Never looks beyond `length` bytes.
    virtual bool read();

    HeadData head;
    qint64 time = 0;
    int linkNumber = 0;

protected:
    // Sizes the block for a frame of frameSize bytes and writes the head; null when the frame
    // cannot be held (the block is then dropped).
    uint8_t *beginWrite(qint64 frameSize);
    // Drops the block after a failed encode, so no half-written frame is ever sent.
    bool failWrite();
    bool finishWrite(const WireWriter &writer);
    // Parses the head when the frame holds at least minSize bytes.
    bool beginRead(int minSize);
};

// Body: u32 value. Replies carry ranks and refusals (-1, -2), so the value is signed here and
// written as its 32-bit pattern.
class BasicIntCommand : public BasicCommand
{
public:
    static constexpr int FrameSize = 12;
    bool write() override;
    bool read() override;

    qint32 value = 0;
};

// Body: u64 value (host clock times).
class BasicInt64Command : public BasicCommand
{
public:
    static constexpr int FrameSize = 16;
    bool write() override;
    bool read() override;

    qint64 value = 0;
};

// Body: one TextStream.
class BasicStringCommand : public BasicCommand
{
public:
    static constexpr int MinFrameSize = 10;
    bool write() override;
    bool read() override;

    TextStream text;
};
