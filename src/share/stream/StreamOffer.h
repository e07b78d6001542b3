#pragma once

#include "net/base/BoundedLog.h"

#include <QString>
#include <QtGlobal>

// What a command that offers a picture stream to a seat says of it (the share command 72, and the
// stream states of desktop and camera monitoring and live video): the stream's identifier, the
// RTP payload size, the multicast group and how many seats share it. A seat presents only what
// passes `fault()`: such commands come from the network and may carry anything.
struct StreamOffer
{
    static constexpr int MinPayloadSize = 64;
    static constexpr int MaxPayloadSize = 1400;

    enum Fault { None = 0, NoStream, PayloadSize, NotMulticast };

    quint32 activityNumber = 0;
    quint32 ssrc = 0;
    quint16 payloadSize = 0;
    quint32 group = 0; // first address byte in the top bits
    quint16 seatCount = 0;

    // None when the stream may be presented: an identifier other than 0, a payload size in
    // 64..1400 and a group in 224.0.0.0/4.
    Fault fault() const;
    // "%1.%2.%3.%4", most significant byte first.
    QString groupText() const;
    static const char *faultName(Fault fault);
};

// Decides on the offers of one kind of command and writes a refused one to the log once per
// fault, counting the repeats (a summary line now and then), so that a peer sending bad offers
// cannot flood the log.
class StreamOfferGate
{
public:
    // `command` names the offering command in the log lines ("72", "21", ...).
    explicit StreamOfferGate(QString command);

    bool admit(const StreamOffer &offer);
    // Offers refused since construction.
    int refusedCount() const { return m_refused; }

private:
    QString m_command;
    BoundedLog m_log;
    int m_refused = 0;
};
