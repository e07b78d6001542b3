#pragma once

#include "net/framing/ParseBase.h"

// Frames of the links whose commands carry a TypeHeadData: the 2-byte header, then its body.
// The frame is handed out whole, header included.
class ParseRawData : public ParseBase
{
public:
    // Size of the next whole frame (2 + body length); 0 when more bytes are needed; -1 when the
    // body length exceeds limit - 2.
    int probe(ParseBuffer &cursor) const override;
    bool take(ParseBuffer &cursor, uint8_t *out, int &length) const override;
};
