#pragma once

#include "net/wire/BasicCommand.h"

#include <cstdint>

// Which end of the control link a receive step runs on; each end accepts its own codes.
enum class LinkEnd { Central, Seat };

// Turns received control-link frames into command objects for the receive steps of both ends.
class CommandFactory
{
public:
    enum Status {
        Parsed,     // a command was built and read
        Ignored,    // a code this end does not accept (or the keep-alive): nothing to do
        Malformed,  // shorter than HeadData or than the class's layout
    };

    // The command class of a code (the central's LoginCmdEvent for code 1); null for a code
    // that has no class.
    static BasicCommand *createForCode(quint32 code);
    // The same, only for codes that the given end accepts.
    static BasicCommand *create(quint32 code, LinkEnd end);

    // The code of a frame (its first u32); 0 when the frame is shorter than HeadData.
    static quint32 frameCode(const uint8_t *frame, int length);

    // Lends the frame to the command, reads it and takes the frame back, so the command never
    // keeps a pointer into the receive buffer. false when the frame is shorter than HeadData or
    // the read fails.
    static bool readFrame(BasicCommand &command, const uint8_t *frame, int length);

    // The whole step for one received payload: code check, class, read. A payload shorter than
    // HeadData or one that fails its read is dropped and reported as Malformed (the caller, who
    // knows the peer, writes the bounded "parse error" line); an unaccepted code gives Ignored.
    // The caller owns the result.
    static BasicCommand *fromFrame(LinkEnd end, const uint8_t *frame, int length,
                                   Status *status = nullptr, int linkNumber = 0);
};
