#pragma once

#include <QtGlobal>

// The fixed RTP header and the system's two header extensions as numbers. Every operation works on
// a whole packet buffer from byte 0; callers make sure the buffer holds the bytes named.

struct RtpHeader
{
    quint8 version = 2;
    bool padding = false;
    bool extension = false;
    quint8 csrcCount = 0;
    bool marker = false;
    quint8 payloadType = 96;
    quint16 sequenceNumber = 0;
    quint32 timestamp = 0;
    quint32 ssrc = 0;

    // Bytes 0-11.
    void write(unsigned char *buffer) const;
    void parse(const unsigned char *buffer);
};

struct RtpVideoExtension
{
    quint16 reserved1 = 0;
    quint16 reserved2 = 0;
    quint16 frameCounter = 0;
    quint16 keyFrameCounter = 0;
    quint16 k = 0;
    quint8 m = 0;
    quint16 packetNumber = 0;
    quint16 dataLength = 0;

    // Bytes 12-31.
    void write(unsigned char *buffer) const;
    // Bytes 12-16 (the extension prefix and tag).
    static void writePrefix(unsigned char *buffer);
    // Bytes 17-29: everything but the data length, which parity packets take from the coder.
    void writeFields(unsigned char *buffer) const;
    // Reads bytes 17-31; true when bytes 12-16 hold the video prefix.
    bool parse(const unsigned char *buffer);
    void parseFields(const unsigned char *buffer);
    static bool check(const unsigned char *buffer);
};

struct RtpAudioExtension
{
    quint16 length1 = 0;
    quint16 length2 = 0;
    quint32 timestamp2 = 0;

    // Bytes 12-24.
    void write(unsigned char *buffer) const;
    // Bytes 17-24 only, into a stored packet.
    void writeTo(unsigned char *buffer) const;
    // Reads bytes 17-24; true when bytes 12-16 hold the audio prefix.
    bool parse(const unsigned char *buffer);
};
