#include "media/decode/AudioResample.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

AudioResample::~AudioResample()
{
    close();
}

bool AudioResample::open(int inRate, int inChannels, int inFormat, int outRate, int outChannels, int outFormat)
{
    if (m_open)
        return true;
    const auto valid = [](int format) { return format >= 0 && format < AV_SAMPLE_FMT_NB; };
    if (inRate <= 0 || outRate <= 0 || inChannels <= 0 || outChannels <= 0 || !valid(inFormat) || !valid(outFormat))
        return false;
    AVChannelLayout in {};
    AVChannelLayout out {};
    av_channel_layout_default(&in, inChannels);
    av_channel_layout_default(&out, outChannels);
    const int made = swr_alloc_set_opts2(&m_swr, &out, AVSampleFormat(outFormat), outRate, &in,
                                         AVSampleFormat(inFormat), inRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (made < 0 || !m_swr || swr_init(m_swr) < 0) {
        swr_free(&m_swr);
        return false;
    }
    m_inRate = inRate;
    m_inChannels = inChannels;
    m_inFormat = inFormat;
    m_outRate = outRate;
    m_outChannels = outChannels;
    m_outFormat = outFormat;
    m_inputCount = 0;
    m_outputSamples = m_outputBytes = 0;
    m_open = true;
    return true;
}

int AudioResample::convert(const unsigned char *samples, int bytes)
{
    m_outputSamples = m_outputBytes = 0;
    if (!m_open || !samples || bytes <= 0)
        return 0;
    const int n = bytes / m_inChannels / (m_inFormat == AV_SAMPLE_FMT_S16 ? 2 : 4);
    if (n <= 0)
        return 0;
    m_inputCount += n;
    const int out = int(av_rescale_rnd(swr_get_delay(m_swr, m_inRate) + n, m_outRate, m_inRate, AV_ROUND_UP));
    if (out > m_outputCapacity) {
        av_freep(&m_output);
        if (av_samples_alloc(&m_output, nullptr, m_outChannels, out, AVSampleFormat(m_outFormat), 1) < 0) {
            m_outputCapacity = 0;
            return 0;
        }
        m_outputCapacity = out;
    }
    const uint8_t *in[] = {samples};
    uint8_t *dst[] = {m_output};
    const int got = swr_convert(m_swr, dst, m_outputCapacity, in, n);
    if (got <= 0)
        return 0;
    m_outputSamples = got;
    m_outputBytes = av_samples_get_buffer_size(nullptr, m_outChannels, got, AVSampleFormat(m_outFormat), 1);
    return m_outputBytes;
}

void AudioResample::skip(int samples)
{
    if (!m_open)
        return;
    m_inputCount += samples;
    swr_next_pts(m_swr, m_inputCount * 1000 / m_inRate);
}

void AudioResample::close()
{
    swr_free(&m_swr);
    av_freep(&m_output);
    m_outputCapacity = 0;
    m_outputSamples = m_outputBytes = 0;
    m_open = false;
}
