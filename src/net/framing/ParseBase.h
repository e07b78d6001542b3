#pragma once

#include "net/framing/ParseBuffer.h"

#include <cstdint>
#include <functional>

// A stream framer. It holds no state of its own: everything lives in the cursor, so one framer
// may serve every connection of a server.
class ParseBase
{
public:
    // The size of the next frame as this framer reports it (> 0) when it is whole; 0 when more
    // bytes are needed; -1 when the announced length is at or beyond the link's limit.
    virtual int probe(ParseBuffer &cursor) const = 0;
    // Copies the next whole frame into out (which holds at least `length` bytes). false when the
    // frame is incomplete (its bytes were moved into the carry) or refused (length = -1).
    virtual bool take(ParseBuffer &cursor, uint8_t *out, int &length) const = 0;
    virtual ~ParseBase() = default;

    using FrameHandler = std::function<void(const uint8_t *frame, int length)>;

    // The receive step of one socket read: cuts every whole frame out of the bytes and hands it
    // to onFrame (a block of exactly the frame's size, freed after the call), keeping the bytes
    // of a split frame in the carry. Returns false on a refused length ("parse error"); the
    // cursor is then not repaired and the owner closes the link.
    bool feed(ParseBuffer &cursor, const uint8_t *bytes, int count, const FrameHandler &onFrame) const;

protected:
    // Header bytes that announce the length, and whether the copy handed out keeps them.
    struct Frame
    {
        int bodyLength = 0; // as announced by the prefix or header
        bool known = false; // the two length bytes are available
    };
    static Frame peekLength(const ParseBuffer &cursor, bool typeHead);
    // Copies bytes [skip, frameSize) of the frame (carry then data) into out and consumes it.
    static void consume(ParseBuffer &cursor, int frameSize, int skip, uint8_t *out);
    // Moves every unread byte into the carry.
    static void keepRest(ParseBuffer &cursor);
};
