#pragma once

#include "net/wire/BasicCommand.h"

#include <cstdint>

// Turns received control-link frames into command objects for the receive steps of both ends.
// Which codes an end reads follows from its tables of routes (net/link/CommandRoutes.h); the
// receive step looks at the code before it asks for the command.
class CommandFactory
{
public:
    enum Status {
        Parsed,     // a command was built and read
        Ignored,    // a code without a class (or the keep-alive): nothing to do
        Malformed,  // shorter than HeadData or than the class's layout
    };

    // The command class of a code (the central's LoginCmdEvent for code 1); null for a code
    // that has no class.
    static BasicCommand *createForCode(quint32 code);

    // The code of a frame (its first u32); 0 when the frame is shorter than HeadData.
    static quint32 frameCode(const uint8_t *frame, int length);

    // Lends the frame to the command, reads it and takes the frame back, so the command never
    // keeps a pointer into the receive buffer. false when the frame is shorter than HeadData or
    // the read fails.
    static bool readFrame(BasicCommand &command, const uint8_t *frame, int length);

    // The whole step for one received payload: class, read. A payload shorter than HeadData or
    // one that fails its read is dropped and reported as Malformed (the caller, who knows the
    // peer, writes the bounded "parse error" line); a code without a class gives Ignored. The
    // caller owns the result.
    static BasicCommand *fromFrame(const uint8_t *frame, int length, Status *status = nullptr, int linkNumber = 0);
};
