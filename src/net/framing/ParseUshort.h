#pragma once

#include "net/framing/ParseBase.h"

// Frames of the seat control link: a u16 big-endian length, then that many payload bytes
// (HeadData and body). The payload is handed out without its prefix.
class ParseUshort : public ParseBase
{
public:
    // Payload length of the next whole frame; 0 when more bytes are needed (or the payload is
    // empty); -1 when the length is limit - 2 or more.
    int probe(ParseBuffer &cursor) const override;
    bool take(ParseBuffer &cursor, uint8_t *out, int &length) const override;
};
