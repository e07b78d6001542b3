#pragma once

#include <QtGlobal>

#include <deque>
#include <memory>
#include <vector>

class PcmChunk;

namespace soundtouch {
class SoundTouch;
}

// Time-stretches decoded PCM chunks with SoundTouch: each pushed chunk gets a tempo-adjusted copy
// of its samples (tempoData) and is handed back by take once that copy is complete. The processor
// works on float samples; 16-bit chunks are converted on the way in and out.
class Audio_Adaptor
{
public:
    Audio_Adaptor();
    virtual ~Audio_Adaptor();

    Audio_Adaptor(const Audio_Adaptor &) = delete;
    Audio_Adaptor &operator=(const Audio_Adaptor &) = delete;

    void open(int channels, int sampleRate, bool isFloat);
    void close();
    bool isOpen() const { return m_processor != nullptr; }
    void setRatePercent(int percent);
    int ratePercent() const { return m_ratePercent; }
    // Takes the chunk.
    void push(PcmChunk *chunk);
    // The oldest chunk once its copy is complete, else null; the caller owns it.
    PcmChunk *take();
    void finish(bool flush);
    int queued() const { return int(m_queue.size()); }

private:
    void drain();
    void clearQueue();
    int sampleBytes() const { return m_isFloat ? 4 : 2; }

    int m_ratePercent = 100;
    int m_channels = 1;
    int m_sampleRate = 48000;
    bool m_isFloat = false;
    double m_lastPts = 0;
    double m_lastDuration = 0;
    qint64 m_inputTotal = 0;
    qint64 m_outputTotal = 0;
    int m_readyCount = 0;
    std::deque<PcmChunk *> m_queue; // newest first, owned
    std::unique_ptr<soundtouch::SoundTouch> m_processor;
    std::vector<float> m_floats; // conversion buffer
};
