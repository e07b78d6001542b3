#pragma once

class H264_Rtp_Data;
class MediaFrame;

// Joins the data packets of one frame back into an Annex-B byte stream.
class H264Convert
{
public:
    H264Convert() = default;
    ~H264Convert() = default;

    // packets: the frame's data packets in packet-number order, absent ones null. Fills frame with a
    // malloc'd block, the frame kind and the times. False, leaving frame untouched, when no packet is
    // present or a packet's payload is impossible (a data length beyond its buffer, an empty payload,
    // a cut FU-A header or a STAP-A unit length that runs past the payload).
    bool assemble(H264_Rtp_Data *const *packets, int count, MediaFrame *frame) const;
    // Whether the present packets hold a unit that only a key picture has: an IDR slice, a sequence
    // or picture parameter set, whole, in an aggregate or begun by a fragment. (The frame kind that
    // assemble gives counts only single units.)
    static bool holdsKeyUnit(H264_Rtp_Data *const *packets, int count);
};
