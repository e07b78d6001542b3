#include "net/framing/ParseRawData.h"

#include <QDebug>

namespace {
void logRefused(const ParseBuffer &cursor, int bodyLength)
{
    if (cursor.carryLength == 0)
        qDebug() << "probe 1" << bodyLength;
    else if (cursor.carryLength == 1)
        qDebug() << "probe 2" << bodyLength;
    else if (cursor.carryLength == 2)
        qDebug() << "probe 3" << bodyLength;
    else
        qDebug() << "probe 4" << bodyLength;
}
} // namespace

int ParseRawData::probe(ParseBuffer &cursor) const
{
    const Frame frame = peekLength(cursor, true);
    if (!frame.known)
        return 0;
    if (frame.bodyLength > cursor.limit - 2) {
        logRefused(cursor, frame.bodyLength);
        return -1;
    }
    if (cursor.carryLength + cursor.available() < 2 + frame.bodyLength)
        return 0;
    return 2 + frame.bodyLength;
}

bool ParseRawData::take(ParseBuffer &cursor, uint8_t *out, int &length) const
{
    const Frame frame = peekLength(cursor, true);
    if (!frame.known) {
        keepRest(cursor);
        return false;
    }
    if (frame.bodyLength > cursor.limit - 2) {
        length = -1;
        return false;
    }
    const int frameSize = 2 + frame.bodyLength;
    if (cursor.carryLength + cursor.available() < frameSize) {
        keepRest(cursor);
        return false;
    }
    if (!out || length < frameSize) {
        length = -1;
        return false;
    }
    consume(cursor, frameSize, 0, out);
    length = frameSize;
    return true;
}
