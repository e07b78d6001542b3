#include "net/framing/ParseBase.h"

#include <QDebug>

#include <cstring>
#include <vector>

ParseBase::Frame ParseBase::peekLength(const ParseBuffer &cursor, bool typeHead)
{
    Frame frame;
    uint8_t b0 = 0;
    uint8_t b1 = 0;
    if (cursor.carryLength >= 2) {
        b0 = cursor.carry[0];
        b1 = cursor.carry[1];
    } else if (cursor.carryLength == 1) {
        if (cursor.available() < 1)
            return frame;
        b0 = cursor.carry[0];
        b1 = cursor.data[cursor.position];
    } else {
        if (cursor.available() < 2)
            return frame;
        b0 = cursor.data[cursor.position];
        b1 = cursor.data[cursor.position + 1];
    }
    frame.known = true;
    frame.bodyLength = typeHead ? (b0 & 7) * 256 + b1 : b0 * 256 + b1;
    return frame;
}

void ParseBase::consume(ParseBuffer &cursor, int frameSize, int skip, uint8_t *out)
{
    int outPos = 0;
    int streamPos = skip;
    if (cursor.carryLength > streamPos) {
        const int fromCarry = cursor.carryLength - streamPos;
        std::memcpy(out, cursor.carry + streamPos, static_cast<size_t>(fromCarry));
        outPos += fromCarry;
        streamPos += fromCarry;
    }
    const int fromData = frameSize - streamPos;
    const int dataStart = cursor.position + (streamPos - cursor.carryLength);
    if (fromData > 0)
        std::memcpy(out + outPos, cursor.data + dataStart, static_cast<size_t>(fromData));
    cursor.position += frameSize - cursor.carryLength;
    cursor.carryLength = 0;
}

void ParseBase::keepRest(ParseBuffer &cursor)
{
    const int rest = cursor.available();
    if (rest <= 0)
        return;
    if (cursor.carryLength + rest > cursor.carryCapacity)
        cursor.reserveCarry(cursor.carryLength + rest);
    std::memcpy(cursor.carry + cursor.carryLength, cursor.data + cursor.position, static_cast<size_t>(rest));
    cursor.carryLength += rest;
    cursor.position = cursor.end;
}

bool ParseBase::feed(ParseBuffer &cursor, const uint8_t *bytes, int count, const FrameHandler &onFrame) const
{
    cursor.setInput(bytes, count);
    std::vector<uint8_t> block;
    int n = probe(cursor);
    while (true) {
        if (n < 0) {
            qDebug() << "parse error";
            cursor.setInput(nullptr, 0);
            return false;
        }
        block.assign(static_cast<size_t>(n), 0);
        int length = n;
        if (!take(cursor, n > 0 ? block.data() : nullptr, length)) {
            cursor.setInput(nullptr, 0);
            if (length < 0) {
                qDebug() << "parse error";
                return false;
            }
            return true;
        }
        if (onFrame)
            onFrame(length > 0 ? block.data() : nullptr, length);
        n = probe(cursor);
    }
}
