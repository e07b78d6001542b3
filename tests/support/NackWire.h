#pragma once

#include "media/nack/NackCommand.h"
#include "net/wire/TransVerify.h"
#include "net/wire/TypeHeadData.h"

#include <QByteArray>
#include <QVector>

// Frames of the retransmission link as a receiver writes and reads them, for tests that play a
// receiver over a plain socket.
namespace NackWire {

inline QByteArray wire(NackCommand &c, quint8 type)
{
    c.writeAs(type);
    return QByteArray(reinterpret_cast<const char *>(c.block.data), c.block.length);
}

inline QByteArray videoAsk(quint16 frame, QVector<quint16> numbers, quint16 needed)
{
    NackRequestVideoCommand r;
    r.frameNumber = frame;
    r.packetNumbers = std::move(numbers);
    r.needed = needed;
    return wire(r, NackConst::RequestVideo);
}

// The first frame of a link: the proof of a receiver that knows the link key.
inline QByteArray login(const TransVerify &signer = TransVerify())
{
    NackRequestCommand r;
    r.makeChallenge(signer);
    return wire(r, NackConst::Request);
}

// The size of the whole frame at the front of `received`, head included; 0 while it is incomplete.
inline int frameLength(const QByteArray &received)
{
    if (received.size() < NackConst::HeadSize)
        return 0;
    const int length = NackConst::HeadSize + ((quint8(received[0]) & 7) << 8 | quint8(received[1]));
    return received.size() >= length ? length : 0;
}

inline quint8 typeOf(const QByteArray &frame)
{
    return frame.isEmpty() ? quint8(0xFF) : TypeHeadData::typeOf(quint8(frame[0]));
}

} // namespace NackWire
