#pragma once

#include <QtGlobal>

struct SwrContext;

// FFmpeg's resampler between two interleaved PCM formats (FFmpeg sample-format numbers), with the
// default channel layouts of the two channel counts.
class AudioResample
{
public:
    AudioResample() = default;
    virtual ~AudioResample();

    AudioResample(const AudioResample &) = delete;
    AudioResample &operator=(const AudioResample &) = delete;

    bool open(int inRate, int inChannels, int inFormat, int outRate, int outChannels, int outFormat);
    // Converts bytes of input samples; the result is the byte size of what the output buffer holds.
    int convert(const unsigned char *samples, int bytes);
    // Notes samples of input that were never given, so the output time follows.
    void skip(int samples);
    void close();

    bool isOpen() const { return m_open; }
    const unsigned char *output() const { return m_output; }
    int outputSamples() const { return m_outputSamples; }
    int outputBytes() const { return m_outputBytes; }
    int outputRate() const { return m_outRate; }

private:
    bool m_open = false;
    qint64 m_inputCount = 0;
    int m_inRate = 8000;
    int m_inChannels = 2;
    int m_inFormat = 1;
    int m_outRate = 8000;
    int m_outChannels = 2;
    int m_outFormat = 1;
    SwrContext *m_swr = nullptr;
    unsigned char *m_output = nullptr;
    int m_outputCapacity = 0; // samples per channel
    int m_outputSamples = 0;
    int m_outputBytes = 0;
};
