#include "share/stream/StreamStart.h"

#include "share/stream/StreamOffer.h"

#include <cmath>

namespace StreamStart {

bool isGroup(quint32 address)
{
    return (address >> 28) == 0xE;
}

QString addressText(quint32 address)
{
    StreamOffer offer;
    offer.group = address;
    return offer.groupText();
}

const char *fault(quint16 payloadSize, float factor, quint32 group)
{
    if (payloadSize < StreamOffer::MinPayloadSize || payloadSize > StreamOffer::MaxPayloadSize)
        return "a payload size no stream uses";
    if (!std::isfinite(factor) || factor <= 0.0f || factor > MaxBitrateFactor)
        return "a bitrate factor out of range";
    if (group != 0 && !isGroup(group))
        return "a destination that is no multicast group";
    return nullptr;
}

} // namespace StreamStart
