#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

class H264_Rtp_Data;
typedef struct x264_nal_t x264_nal_t;

// What every packet of one encoded frame carries.
struct H264FrameInfo
{
    int frameKind = 0; // x264 picture type: 1 IDR, 2 I, others
    qint64 time = 0;   // presentation time, ms
    qint64 time2 = 0;  // decoding time, ms
};

// One NAL unit as the encoder handed it over: bytes from its start code on.
struct H264NalUnit
{
    const unsigned char *bytes = nullptr;
    int length = 0;
    int startCodeLength = 0;
};

// Cuts one encoded frame into RTP payloads: single NAL unit packets, STAP-A aggregates of small
// units and FU-A fragments of large ones. Only the payload, the frame fields and the data length are
// set; numbering, counters and parity are RtpFrameWriter's.
class H264Packer
{
public:
    using Packets = std::vector<std::unique_ptr<H264_Rtp_Data>>;

    // Start code of a unit: leading zeros then 0x01, else none.
    static int startCodeLength(const unsigned char *bytes, int length);

    static Packets packNals(const H264FrameInfo &frame, const x264_nal_t *nals, int count,
                            int payloadSize, bool padded);
    // Empty when payloadSize is below 3 (no room for a fragment) or there is nothing to send.
    static Packets pack(const H264FrameInfo &frame, const std::vector<H264NalUnit> &units,
                        int payloadSize, bool padded);
};
