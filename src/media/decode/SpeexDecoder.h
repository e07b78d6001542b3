#pragma once

#include <QtGlobal>

// Speex narrowband decoding with perceptual enhancement: one 20 ms frame in, 160 signed 16-bit
// samples at 8000 Hz out.
class SpeexDecoder
{
public:
    static constexpr int FrameSamples = 160;

    SpeexDecoder() = default;
    virtual ~SpeexDecoder();

    SpeexDecoder(const SpeexDecoder &) = delete;
    SpeexDecoder &operator=(const SpeexDecoder &) = delete;

    void init();
    // Bytes of output (320); a frame that does not decode gives silence.
    int decode(const unsigned char *data, int size);
    void reset();
    void release();

    const qint16 *output() const { return m_output; }
    bool isOpen() const { return m_open; }

private:
    bool m_open = false;
    int m_sampleRate = 8000;
    int m_channels = 1;
    void *m_state = nullptr;
    void *m_bits = nullptr;
    qint16 m_output[FrameSamples] = {};
};
