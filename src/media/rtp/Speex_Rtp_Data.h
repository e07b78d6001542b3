#pragma once

#include "media/rtp/RtpHeader.h"

#include <QtGlobal>

// One audio packet (payload type 98): part 1 is the current 20 ms Speex frame, part 2 a low-rate
// copy of the frame sent one packet earlier, decoded by a receiver that lost that packet.
class Speex_Rtp_Data
{
public:
    explicit Speex_Rtp_Data(int bufferSize = 0);
    virtual ~Speex_Rtp_Data();

    Speex_Rtp_Data(const Speex_Rtp_Data &) = delete;
    Speex_Rtp_Data &operator=(const Speex_Rtp_Data &) = delete;

    // Takes a copy of a received datagram of payload type 98. False, leaving the record unchanged,
    // when it is shorter than 25 bytes, of another type, or its two part lengths do not add up to
    // the datagram.
    bool parse(const unsigned char *datagram, int length);

    void writeHeaderFields();
    void readHeaderFields();
    // Bytes 0-24.
    void writePacket();

    const unsigned char *part1() const { return buffer + 25; }
    const unsigned char *part2() const { return buffer + 25 + extension.length1; }

    qint64 time = 0;
    unsigned char *buffer = nullptr;
    int bufferSize = 0;
    RtpHeader header;
    RtpAudioExtension extension;    // The IPv4 address (host order) a received datagram came from; 0 for any other packet.
    quint32 source = 0;
};
