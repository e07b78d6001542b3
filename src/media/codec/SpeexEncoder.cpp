#include "media/codec/SpeexEncoder.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <speex/speex.h>
}

SpeexEncoder::~SpeexEncoder()
{
    release();
}

bool SpeexEncoder::init(int inputRate, int channels, int sampleKind, int quality1, int quality2, bool vbr)
{
    if (m_initialised)
        return false;
    const auto format = AVSampleFormat(sampleKind);
    const int bytesPerSample = sampleKind >= 0 && sampleKind < AV_SAMPLE_FMT_NB ? av_get_bytes_per_sample(format) : 0;
    // Chunks carry interleaved samples: a planar format is only readable with one channel.
    const bool readable = bytesPerSample > 0 && (channels == 1 || !av_sample_fmt_is_planar(format));
    if (inputRate < 1000 || inputRate > 384000 || channels < 1 || channels > 8 || !readable) {
        qWarning() << "speex init refused" << inputRate << channels << sampleKind;
        return false;
    }
    m_inputRate = inputRate;
    m_channels = channels;
    m_sampleKind = sampleKind;
    m_inputFrameBytes = channels * bytesPerSample;

    if (inputRate != OutputRate || channels != 1 || format != AV_SAMPLE_FMT_S16) {
        AVChannelLayout in {};
        av_channel_layout_default(&in, channels);
        AVChannelLayout out = AV_CHANNEL_LAYOUT_MONO;
        const int made = swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, OutputRate, &in, format,
                                             inputRate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (made < 0 || !m_resampler || swr_init(m_resampler) < 0) {
            qWarning() << "speex resampler not opened" << inputRate << channels << sampleKind;
            swr_free(&m_resampler);
            return false;
        }
    }

    m_highState = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_NB));
    m_lowState = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_NB));
    if (!m_highState || !m_lowState) {
        qWarning() << "speex states not created";
        release();
        return false;
    }
    int frameSize = 0;
    speex_encoder_ctl(m_highState, SPEEX_GET_FRAME_SIZE, &frameSize);
    if (frameSize != FrameSamples) {
        qWarning() << "speex frame size" << frameSize;
        release();
        return false;
    }
    const int on = 1;
    if (vbr) {
        float q1 = float(quality1);
        float q2 = float(quality2);
        speex_encoder_ctl(m_highState, SPEEX_SET_VBR_QUALITY, &q1);
        speex_encoder_ctl(m_highState, SPEEX_SET_VBR, const_cast<int *>(&on));
        speex_encoder_ctl(m_lowState, SPEEX_SET_VBR_QUALITY, &q2);
        speex_encoder_ctl(m_lowState, SPEEX_SET_VBR, const_cast<int *>(&on));
    } else {
        speex_encoder_ctl(m_highState, SPEEX_SET_QUALITY, &quality1);
        speex_encoder_ctl(m_lowState, SPEEX_SET_QUALITY, &quality2);
    }
    speex_bits_init(&m_highBits);
    speex_bits_init(&m_lowBits);
    m_pendingBytes = m_readOffset = 0;
    m_highLength = 0;
    m_lowLength[0] = m_lowLength[1] = 0;
    m_lowCurrent = 0;
    m_initialised = true;
    return true;
}

void SpeexEncoder::release()
{
    if (m_initialised) {
        speex_bits_destroy(&m_highBits);
        speex_bits_destroy(&m_lowBits);
    }
    if (m_highState)
        speex_encoder_destroy(m_highState);
    if (m_lowState)
        speex_encoder_destroy(m_lowState);
    m_highState = m_lowState = nullptr;
    swr_free(&m_resampler);
    m_converted.clear();
    m_pending.clear();
    m_pendingBytes = m_readOffset = 0;
    m_initialised = false;
}

void SpeexEncoder::resetStates()
{
    if (!m_initialised)
        return;
    speex_encoder_ctl(m_highState, SPEEX_RESET_STATE, nullptr);
    speex_encoder_ctl(m_lowState, SPEEX_RESET_STATE, nullptr);
}

const unsigned char *SpeexEncoder::convert(const unsigned char *samples, int &bytes)
{
    const int inSamples = bytes / m_inputFrameBytes;
    if (inSamples <= 0) {
        bytes = 0;
        return nullptr;
    }
    const qint64 delay = swr_get_delay(m_resampler, m_inputRate);
    const qint64 outSamples = av_rescale_rnd(delay + inSamples, OutputRate, m_inputRate, AV_ROUND_UP);
    if (outSamples <= 0 || outSamples > (qint64(1) << 26)) {
        qWarning() << "speex encode convert nb_samples" << outSamples << "buffer size" << bytes;
        bytes = 0;
        return nullptr;
    }
    if (m_converted.size() < size_t(outSamples) * 2)
        m_converted.resize(size_t(outSamples) * 2);
    uint8_t *out = m_converted.data();
    const uint8_t *in = samples;
    const int got = swr_convert(m_resampler, &out, int(outSamples), &in, inSamples);
    if (got < 0) {
        qWarning() << "speex encode convert nb_samples" << got << "buffer size" << bytes;
        bytes = 0;
        return nullptr;
    }
    bytes = got * 2;
    return m_converted.data();
}

bool SpeexEncoder::encode(const unsigned char *samples, int bytes, bool flush)
{
    if (!m_initialised)
        return false;
    if (!samples || bytes < 0)
        bytes = 0;
    if (m_resampler && bytes > 0)
        samples = convert(samples, bytes);
    else if (bytes > 0)
        bytes -= bytes % 2; // whole samples only

    if (flush && m_pendingBytes + bytes < FrameBytes) {
        if (m_pendingBytes + bytes == 0)
            return false;
        unsigned char frame[FrameBytes] = {};
        std::memcpy(frame, m_pending.data() + m_readOffset, size_t(m_pendingBytes));
        if (bytes > 0)
            std::memcpy(frame + m_pendingBytes, samples, size_t(bytes));
        m_pendingBytes = m_readOffset = 0;
        encodeFrame(frame);
        return true;
    }

    if (m_pendingBytes == 0 && bytes >= FrameBytes) {
        encodeFrame(samples);
        samples += FrameBytes;
        bytes -= FrameBytes;
        m_readOffset = 0;
        if (bytes > 0) {
            m_pending.assign(samples, samples + bytes);
            m_pendingBytes = bytes;
        }
        return true;
    }
    if (bytes > 0) {
        // Keep what is pending at the start of the buffer, then append.
        if (m_readOffset > 0) {
            std::memmove(m_pending.data(), m_pending.data() + m_readOffset, size_t(m_pendingBytes));
            m_readOffset = 0;
        }
        const size_t need = size_t(m_pendingBytes) + size_t(bytes);
        if (m_pending.size() < need)
            m_pending.resize(std::max<size_t>(FrameBytes, need * 2));
        std::memcpy(m_pending.data() + m_pendingBytes, samples, size_t(bytes));
        m_pendingBytes += bytes;
    }
    if (m_pendingBytes < FrameBytes)
        return false;
    encodeFrame(m_pending.data() + m_readOffset);
    m_readOffset += FrameBytes;
    m_pendingBytes -= FrameBytes;
    if (m_pendingBytes == 0)
        m_readOffset = 0;
    return true;
}

int SpeexEncoder::writeState(void *state, SpeexBits &bits, const short *pcm, char *out)
{
    // The encoder may write into its input, so each state gets its own copy.
    spx_int16_t frame[FrameSamples];
    std::memcpy(frame, pcm, sizeof frame);
    speex_bits_reset(&bits);
    speex_encode_int(state, frame, &bits);
    if (speex_bits_nbytes(&bits) > MaxOutput) {
        qWarning() << "speex frame too long" << speex_bits_nbytes(&bits);
        return 0;
    }
    return speex_bits_write(&bits, out, MaxOutput);
}

void SpeexEncoder::encodeFrame(const unsigned char *frame)
{
    short pcm[FrameSamples];
    std::memcpy(pcm, frame, sizeof pcm);
    m_highLength = writeState(m_highState, m_highBits, pcm, m_high);
    m_lowCurrent = 1 - m_lowCurrent;
    m_lowLength[m_lowCurrent] = writeState(m_lowState, m_lowBits, pcm, m_low[m_lowCurrent]);
}
