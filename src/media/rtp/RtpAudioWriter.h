#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

class Speex_Rtp_Data;

// The audio encoder's side of the packet format: one packet per 20 ms frame carrying the frame
// (part 1) and the low-rate copy of the previous frame (part 2). One per sent stream.
class RtpAudioWriter
{
public:
    // firstSequence < 0 draws it at random (0..65534). An SSRC of 0 is never sent: it becomes 1.
    explicit RtpAudioWriter(quint32 ssrc, int firstSequence = -1);

    // current: this frame's encoding; redundant: its low-rate copy, sent with the next packet.
    // Null when a part is longer than a u16 can count.
    std::unique_ptr<Speex_Rtp_Data> writeFrame(qint64 time, const QByteArray &current,
                                               const QByteArray &redundant);

    quint16 nextSequence() const { return m_sequence; }

private:
    quint32 m_ssrc;
    quint16 m_sequence;
    QByteArray m_previous;
    qint64 m_previousTime = 0;
    bool m_hasPrevious = false;
};
