#include "media/rtp/RtpFrameWriter.h"

#include "media/rtp/FecCoder.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpConst.h"

#include <QDebug>
#include <QRandomGenerator>

RtpFrameWriter::RtpFrameWriter(quint32 ssrc, int payloadSize, int firstSequence)
    : m_ssrc(ssrc == 0 ? 1 : ssrc)
    , m_payloadSize(payloadSize)
    , m_sequence(quint16(firstSequence >= 0 ? firstSequence : int(QRandomGenerator::global()->bounded(65535))))
{
}

H264Packer::Packets RtpFrameWriter::writeFrame(H264Packer::Packets data, int frameKind)
{
    H264Packer::Packets out;
    const int k = int(data.size());
    const int m = RtpConst::parityCountFor(k);
    const int n = m_payloadSize;
    if (k == 0 || k + m > RtpConst::MaxGroupPackets) {
        if (k)
            qWarning() << "rtp frame too large" << k;
        return out;
    }
    for (const auto &packet : data) {
        if (!packet || packet->bufferSize != RtpConst::VideoHeaderSize + n)
            return out;
    }

    ++m_frameCounter;
    if (frameKind == 1 || frameKind == 2)
        ++m_keyFrameCounter;

    auto stamp = [&](H264_Rtp_Data &packet, int payloadType, int number) {
        packet.header.extension = true;
        packet.header.payloadType = quint8(payloadType);
        packet.header.ssrc = m_ssrc;
        packet.header.sequenceNumber = m_sequence++;
        packet.extension.frameCounter = m_frameCounter;
        packet.extension.keyFrameCounter = m_keyFrameCounter;
        packet.extension.k = quint16(k);
        packet.extension.m = quint8(m);
        packet.extension.packetNumber = quint16(number);
    };

    std::vector<char *> dataRegions;
    std::vector<char *> parityRegions;
    const qint64 time = data.front()->time;
    for (int i = 0; i < k; ++i) {
        H264_Rtp_Data &packet = *data[size_t(i)];
        packet.frameKind = frameKind;
        packet.writeHeaderFields();
        stamp(packet, RtpConst::PayloadTypeH264, i + 1);
        packet.writePacket();
        dataRegions.push_back(reinterpret_cast<char *>(packet.buffer + RtpConst::RegionOffset));
        out.push_back(std::move(data[size_t(i)]));
    }
    for (int j = 0; j < m; ++j) {
        auto parity = std::make_unique<H264_Rtp_Data>(RtpConst::VideoHeaderSize + n, 0);
        parity->time = parity->time2 = time;
        parity->frameKind = 0;
        parity->writeHeaderFields();
        stamp(*parity, RtpConst::PayloadTypeParity, k + j + 1);
        parity->writeParityHead();
        parityRegions.push_back(reinterpret_cast<char *>(parity->buffer + RtpConst::RegionOffset));
        out.push_back(std::move(parity));
    }
    if (!FecCoder::encode(k, m, m_matrices.matrix(k, m), dataRegions.data(), parityRegions.data(), n + 2, &m_matrices))
        qWarning() << "rtp parity not coded" << k << m << n;
    return out;
}
