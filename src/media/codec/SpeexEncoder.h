#pragma once

#include <QtGlobal>

#include <vector>

struct SwrContext;

extern "C" {
#include <speex/speex_bits.h>
}

// Speex narrowband for the RTP audio streams: input of any packed PCM format is resampled to 8000 Hz
// mono signed 16-bit, cut into 20 ms frames of 160 samples, and every frame is encoded twice: by a
// high-quality state (the frame itself) and by a low-quality state (the redundant copy the next
// packet carries). Used by one thread.
class SpeexEncoder
{
public:
    static constexpr int OutputRate = 8000;
    static constexpr int FrameSamples = 160;
    static constexpr int FrameBytes = FrameSamples * 2;
    static constexpr int MaxOutput = 320;

    SpeexEncoder() = default;
    ~SpeexEncoder();
    SpeexEncoder(const SpeexEncoder &) = delete;
    SpeexEncoder &operator=(const SpeexEncoder &) = delete;

    // sampleKind is an FFmpeg sample format number (1 = signed 16-bit). False when already
    // initialised, or the rate, channel count or format cannot be read as interleaved samples.
    bool init(int inputRate, int channels, int sampleKind, int quality1, int quality2, bool vbr);
    // Takes bytes of input (copied as far as kept) and encodes at most one frame; with flush, a
    // remainder shorter than a frame is completed with zeros and encoded. True when a frame was
    // encoded.
    bool encode(const unsigned char *samples, int bytes, bool flush);
    // Whole frames waiting in the pending buffer.
    int pendingFrames() const { return m_pendingBytes / FrameBytes; }
    int pendingBytes() const { return m_pendingBytes; }

    // The last frame from the high state.
    const char *highOutput() const { return m_high; }
    int highLength() const { return m_highLength; }
    // The low-state encoding of the frame before the last one, and of the last one.
    const char *lowOutput() const { return m_low[1 - m_lowCurrent]; }
    int lowLength() const { return m_lowLength[1 - m_lowCurrent]; }
    const char *lastLowOutput() const { return m_low[m_lowCurrent]; }
    int lastLowLength() const { return m_lowLength[m_lowCurrent]; }

    void resetStates();
    void release();
    bool isInitialised() const { return m_initialised; }

private:
    const unsigned char *convert(const unsigned char *samples, int &bytes);
    void encodeFrame(const unsigned char *frame);
    static int writeState(void *state, SpeexBits &bits, const short *pcm, char *out);

    bool m_initialised = false;
    int m_inputRate = 0;
    int m_channels = 0;
    int m_sampleKind = 0;
    int m_inputFrameBytes = 0; // one sample of every channel
    SwrContext *m_resampler = nullptr;
    std::vector<unsigned char> m_converted;
    std::vector<unsigned char> m_pending;
    int m_readOffset = 0;
    int m_pendingBytes = 0;

    void *m_highState = nullptr;
    void *m_lowState = nullptr;
    SpeexBits m_highBits {};
    SpeexBits m_lowBits {};
    char m_high[MaxOutput] {};
    int m_highLength = 0;
    char m_low[2][MaxOutput] {};
    int m_lowLength[2] {0, 0};
    int m_lowCurrent = 0;
};
