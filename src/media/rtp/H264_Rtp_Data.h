#pragma once

#include "media/rtp/RtpHeader.h"

#include <QtGlobal>

// One video data packet (payload type 96) or parity packet (97): the whole packet as it goes on the
// wire, with its decoded header and extension. The buffer may carry zero padding up to the stream's
// payload size, kept in memory so that parity runs over equal regions and never sent.
class H264_Rtp_Data
{
public:
    // Allocates a zeroed buffer of bufferSize bytes when bufferSize is positive.
    H264_Rtp_Data(int bufferSize, int padding);
    // For a received datagram, filled by parse().
    H264_Rtp_Data();
    virtual ~H264_Rtp_Data();

    H264_Rtp_Data(const H264_Rtp_Data &) = delete;
    H264_Rtp_Data &operator=(const H264_Rtp_Data &) = delete;

    // What a received datagram holds: 96, 97 or 98 for an RTP packet of this system (its first byte
    // 0x90, longer than 12 bytes), -1 for anything else.
    static int payloadTypeOf(const unsigned char *datagram, int length);

    // Takes a copy of a received datagram of payload type 96 or 97. False, leaving the record
    // unchanged, when the datagram is short or any field is inconsistent: shorter than 32 bytes,
    // another payload type, k < 1, k + m beyond RtpConst::MaxGroupPackets, a packet number outside
    // 1..k+m or on the wrong side of k for its type, a data length beyond the datagram or the
    // payload size, or a parity packet not exactly 32 + payload size bytes. With m > 0 a data
    // packet is padded with zeros to 32 + payload size bytes. Bytes 12-16 (the extension prefix) are
    // not required to match: peers take a packet by its first byte and payload type.
    bool parse(const unsigned char *datagram, int length, int payloadSize);

    // Before writing: data length, timestamp and marker from the buffer and the frame fields.
    void writeHeaderFields();
    // After parsing: padding, frame kind and times from the header fields.
    void readHeaderFields();

    // Bytes 0-31 (data packets).
    void writePacket();
    // Bytes 0-29 (parity packets, whose bytes 30-31 come from the coder).
    void writeParityHead();

    // Bytes that go on the wire.
    int wireLength() const { return bufferSize - padding; }
    bool isParity() const { return header.payloadType == 97; }

    int frameKind = 0;
    qint64 time = 0;
    qint64 time2 = 0;
    unsigned char *buffer = nullptr;
    int bufferSize = 0;
    int padding = 0;
    RtpHeader header;
    RtpVideoExtension extension;    // The IPv4 address (host order) a received datagram came from; 0 for any other packet.
    quint32 source = 0;
};
