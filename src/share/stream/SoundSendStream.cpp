#include "share/stream/SoundSendStream.h"

#include "media/codec/Rtp_AudioEncoder.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/base/WorkSignal.h"

#include <QDebug>

#include <cstring>

SoundSendStream::SoundSendStream() = default;

SoundSendStream::~SoundSendStream()
{
    stop();
}

bool SoundSendStream::start(int sampleRate, int channels, int sampleKind, WorkSignal *signal)
{
    if (m_started)
        return false;
    m_signal = signal;
    m_pcm.allocate(PcmRingSlots);
    m_packets = std::make_unique<RtpAudioRing>(PacketRingSlots);
    m_encoder = std::make_unique<Rtp_AudioEncoder>();
    m_encoder->setQueues(&m_pcm, m_packets.get(), signal);
    if (!m_encoder->start(sampleRate, channels, sampleKind)) {
        qWarning() << "sound send: the encoder refused" << sampleRate << channels << sampleKind;
        release();
        return false;
    }
    m_store = std::make_unique<Rtp_AudioStock>();
    m_store->start(RtpConst::StockPermits, 0, RtpConst::StockTimeout1, RtpConst::StockTimeout2, 0);
    m_started = true;
    return true;
}

void SoundSendStream::launch(quint32 ssrc)
{
    if (m_started)
        m_encoder->launch(ssrc);
}

void SoundSendStream::stop()
{
    if (!m_started)
        return;
    m_started = false;
    release();
}

void SoundSendStream::release()
{
    // The encoder first: it fills the packet ring and empties the PCM ring.
    if (m_encoder)
        m_encoder->stop();
    m_encoder.reset();
    if (m_store)
        m_store->release();
    m_store.reset();
    m_packets.reset();
    m_pcm.release();
    m_signal = nullptr;
}

bool SoundSendStream::offer(const unsigned char *data, int length, double pts)
{
    if (!m_pcm.hasRoom())
        return false;
    auto chunk = std::make_unique<PcmChunk>(length);
    if (!chunk->data)
        return false;
    std::memcpy(chunk->data, data, size_t(length));
    chunk->pts = pts;
    if (!m_pcm.push(chunk.get()))
        return false;
    chunk.release();
    if (m_signal)
        m_signal->notify();
    return true;
}

void SoundSendStream::endStretch()
{
    auto pause = std::make_unique<PcmChunk>();
    if (m_pcm.push(pause.get()))
        pause.release();
    if (m_signal)
        m_signal->notify();
}
