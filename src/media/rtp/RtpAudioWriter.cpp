#include "media/rtp/RtpAudioWriter.h"

#include "media/rtp/RtpConst.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <QRandomGenerator>

#include <cstring>

RtpAudioWriter::RtpAudioWriter(quint32 ssrc, int firstSequence)
    : m_ssrc(ssrc == 0 ? 1 : ssrc)
    , m_sequence(quint16(firstSequence >= 0 ? firstSequence : int(QRandomGenerator::global()->bounded(65535))))
{
}

std::unique_ptr<Speex_Rtp_Data> RtpAudioWriter::writeFrame(qint64 time, const QByteArray &current,
                                                           const QByteArray &redundant)
{
    const QByteArray part2 = m_hasPrevious ? m_previous : QByteArray();
    if (current.size() > 0xFFFF || part2.size() > 0xFFFF)
        return nullptr;
    auto packet = std::make_unique<Speex_Rtp_Data>(RtpConst::AudioHeaderSize + current.size() + part2.size());
    packet->time = time;
    packet->writeHeaderFields();
    packet->header.extension = true;
    packet->header.payloadType = RtpConst::PayloadTypeSpeex;
    packet->header.ssrc = m_ssrc;
    packet->header.sequenceNumber = m_sequence++;
    packet->extension.length1 = quint16(current.size());
    packet->extension.length2 = quint16(part2.size());
    packet->extension.timestamp2 = m_hasPrevious ? quint32(quint64(m_previousTime) * 90) : 0;
    packet->writePacket();
    if (!current.isEmpty())
        std::memcpy(packet->buffer + RtpConst::AudioHeaderSize, current.constData(), size_t(current.size()));
    if (!part2.isEmpty())
        std::memcpy(packet->buffer + RtpConst::AudioHeaderSize + current.size(), part2.constData(),
                    size_t(part2.size()));

    m_previous = redundant.size() <= 0xFFFF ? redundant : QByteArray();
    m_previousTime = time;
    m_hasPrevious = true;
    return packet;
}
