#include "share/stream/StreamOffer.h"

StreamOffer::Fault StreamOffer::fault() const
{
    if (ssrc == 0)
        return NoStream;
    if (payloadSize < MinPayloadSize || payloadSize > MaxPayloadSize)
        return PayloadSize;
    if ((group >> 28) != 0xE)
        return NotMulticast;
    return None;
}

QString StreamOffer::groupText() const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((group >> 24) & 0xFF)
        .arg((group >> 16) & 0xFF)
        .arg((group >> 8) & 0xFF)
        .arg(group & 0xFF);
}

const char *StreamOffer::faultName(Fault fault)
{
    switch (fault) {
    case NoStream: return "stream offer without a stream id";
    case PayloadSize: return "stream offer with a payload size out of range";
    case NotMulticast: return "stream offer with a group that is no multicast address";
    case None: break;
    }
    return "stream offer";
}

StreamOfferGate::StreamOfferGate(QString command) : m_command(std::move(command)) {}

bool StreamOfferGate::admit(const StreamOffer &offer)
{
    const StreamOffer::Fault fault = offer.fault();
    if (fault == StreamOffer::None)
        return true;
    ++m_refused;
    m_log.write(StreamOffer::faultName(fault), m_command,
                QStringLiteral("payload %1 group %2").arg(offer.payloadSize).arg(offer.groupText()));
    return false;
}
