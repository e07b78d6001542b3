#pragma once

#include "files/compensation/CompensationConst.h"
#include "net/wire/ByteBuffer.h"
#include "net/wire/TypeHeadData.h"

#include <QtGlobal>

#include <memory>

class WireReader;
class WireWriter;

// One frame of the compensation link: the two-byte type head and, in every command but the
// keep-alive, a one-byte id (the connection's id in verify and connected, the request id in the
// others). This class is itself commands 2 (connected) and 5 (end of request); the keep-alive is
// type 0 with no body. The command owns its frame block.
class CompensationCommand
{
public:
    CompensationCommand() = default;
    explicit CompensationCommand(quint8 type, quint8 id = 0);
    virtual ~CompensationCommand();

    CompensationCommand(const CompensationCommand &) = delete;
    CompensationCommand &operator=(const CompensationCommand &) = delete;

    // Sizes the buffer, then writes the head, the id and the body fields; false (buffer emptied)
    // when the fields do not fit one frame.
    virtual bool write();
    // Takes the fields back out of the buffer; false when the frame is not exactly the size its
    // fields and counts make, or the head does not match the buffer. Never reads past the buffer.
    virtual bool read();
    // Offset at which the variable part begins.
    virtual int headerSize() const { return Compensation::BasicSize; }
    // The size write() gives the frame.
    virtual int encodedSize() const;

    quint8 type() const { return head.type; }

    // Copies one received frame (head included) and reads it as the command its type names:
    // null for an unknown type or a frame that its type refuses.
    static std::unique_ptr<CompensationCommand> fromFrame(const uint8_t *frame, int length);
    // The two-byte keep-alive frame.
    static bool isKeepAlive(const uint8_t *frame, int length);

    ByteBuffer buffer;
    TypeHeadData head;
    quint8 id = 0;

protected:
    // The head types a frame read by this class may carry: 0, 2 and 5 for the base.
    virtual bool acceptsType(quint8 type) const;
    virtual void writeBody(WireWriter &) const {}
    virtual bool readBody(WireReader &) { return true; }
};
