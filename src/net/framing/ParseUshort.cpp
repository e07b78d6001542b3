#include "net/framing/ParseUshort.h"

#include <QDebug>

int ParseUshort::probe(ParseBuffer &cursor) const
{
    const Frame frame = peekLength(cursor, false);
    if (!frame.known)
        return 0;
    if (cursor.carryLength == 1)
        qDebug() << "probe 2" << frame.bodyLength;
    else if (cursor.carryLength == 2)
        qDebug() << "probe 3" << frame.bodyLength;
    else if (cursor.carryLength > 2)
        qDebug() << "probe 4" << frame.bodyLength;
    if (frame.bodyLength >= cursor.limit - 2)
        return -1;
    if (cursor.carryLength + cursor.available() < 2 + frame.bodyLength)
        return 0;
    return frame.bodyLength;
}

bool ParseUshort::take(ParseBuffer &cursor, uint8_t *out, int &length) const
{
    const Frame frame = peekLength(cursor, false);
    if (!frame.known) {
        keepRest(cursor);
        return false;
    }
    if (frame.bodyLength >= cursor.limit - 2) {
        length = -1;
        return false;
    }
    if (cursor.carryLength + cursor.available() < 2 + frame.bodyLength) {
        keepRest(cursor);
        return false;
    }
    // The caller sized out from probe; a block that cannot hold this frame (or whose size the
    // caller did not say) is never written into.
    if (frame.bodyLength > 0 && (!out || length < frame.bodyLength)) {
        length = -1;
        return false;
    }
    consume(cursor, 2 + frame.bodyLength, 2, out);
    length = frame.bodyLength;
    return true;
}
