#pragma once

#include <QtGlobal>

#include <cstdint>

// What the media receiver lends the UDP transport while it accepts streams: it checks an RTP
// datagram against its own packet layout, turns it into its packet record and queues it for its
// drain thread. The transport calls it from its worker thread only, and never after
// TransUdper::setRtpReceiver has replaced it.
class IRtpReceiver
{
public:
    enum Result {
        Queued,
        Malformed, // shorter than its header says, or inconsistent
        Full,      // the consumer is behind: the packet is dropped, never waited for
    };

    // Payload types 96 (data) and 97 (parity); payloadSize is the stream's padded size. source: the
    // sender's IPv4 address (host order), 0 when not known.
    virtual Result takeVideo(const uint8_t *datagram, int length, int payloadSize, quint32 source) = 0;
    // Payload type 98.
    virtual Result takeAudio(const uint8_t *datagram, int length, quint32 source) = 0;

protected:
    ~IRtpReceiver() = default;
};
