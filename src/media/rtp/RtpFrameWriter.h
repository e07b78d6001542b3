#pragma once

#include "media/rtp/FecMatrixCache.h"
#include "media/rtp/H264Packer.h"

#include <QtGlobal>

// The video encoder's side of the packet format: numbers a frame's data packets, stamps the
// counters and extension, and adds the frame's parity packets. One per sent stream, used by one
// thread.
class RtpFrameWriter
{
public:
    // firstSequence < 0 draws it at random (0..65534). An SSRC of 0 is never sent: it becomes 1.
    explicit RtpFrameWriter(quint32 ssrc, int payloadSize = 1022, int firstSequence = -1);

    // Takes the data packets of one frame (padded to the payload size, as H264Packer makes them with
    // padded set) and returns them followed by their parity packets, all written. Empty when the
    // frame is empty, a packet is not padded to the payload size, or the frame needs more packets than
    // a receiver accepts.
    H264Packer::Packets writeFrame(H264Packer::Packets data, int frameKind);

    quint32 ssrc() const { return m_ssrc; }
    quint16 nextSequence() const { return m_sequence; }
    quint16 frameCounter() const { return m_frameCounter; }
    quint16 keyFrameCounter() const { return m_keyFrameCounter; }

private:
    quint32 m_ssrc;
    int m_payloadSize;
    quint16 m_sequence;
    quint16 m_frameCounter = 0xFFFF;
    quint16 m_keyFrameCounter = 0xFFFF;
    FecMatrixCache m_matrices;
};
