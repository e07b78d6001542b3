#include "media/audio/Audio_Adaptor.h"

#include "media/codec/PcmChunk.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

static_assert(sizeof(soundtouch::SAMPLETYPE) == sizeof(float), "the adaptor feeds SoundTouch float samples");

Audio_Adaptor::Audio_Adaptor() = default;

Audio_Adaptor::~Audio_Adaptor()
{
    close();
}

void Audio_Adaptor::open(int channels, int sampleRate, bool isFloat)
{
    if (m_processor)
        return;
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_isFloat = isFloat;
    if (channels <= 0 || sampleRate <= 0)
        return;
    m_processor = std::make_unique<soundtouch::SoundTouch>();
    m_processor->setChannels(uint(channels));
    m_processor->setSampleRate(uint(sampleRate));
    m_processor->setTempo(1.0);
    m_inputTotal = m_outputTotal = 0;
    m_readyCount = 0;
}

void Audio_Adaptor::close()
{
    if (!m_processor)
        return;
    m_processor.reset();
    clearQueue();
}

void Audio_Adaptor::clearQueue()
{
    for (PcmChunk *chunk : m_queue)
        delete chunk;
    m_queue.clear();
    m_readyCount = 0;
}

void Audio_Adaptor::setRatePercent(int percent)
{
    if (!m_processor || percent <= 0)
        return;
    m_ratePercent = percent;
    m_processor->setTempo(percent / 100.0);
    m_inputTotal = m_outputTotal = 0;
    clearQueue();
}

void Audio_Adaptor::push(PcmChunk *chunk)
{
    if (!chunk)
        return;
    if (!m_processor) {
        delete chunk;
        return;
    }
    if (chunk->tempoData) {
        if (chunk->mallocStorage)
            std::free(chunk->tempoData);
        else
            delete[] chunk->tempoData;
        chunk->tempoData = nullptr;
        chunk->tempoCapacity = chunk->tempoSize = 0;
    }
    if (m_inputTotal > 0 && std::abs(chunk->pts - m_lastPts - m_lastDuration) > 3) {
        if (m_processor->numUnprocessedSamples() > 0)
            m_processor->flush();
        drain();
    }
    const double h = m_processor->getInputOutputSampleRatio() * double(m_inputTotal + chunk->samples) - m_outputTotal;
    chunk->expectedMin = int(std::floor(h));
    chunk->expectedMax = int(std::ceil(h));
    chunk->tempoSize = 0;
    chunk->tempoCapacity = std::max(0, chunk->expectedMax) * sampleBytes() * m_channels;
    // The chunk's storage flag tells how its buffers go: keep tempoData to the same rule.
    if (chunk->mallocStorage)
        chunk->tempoData = static_cast<unsigned char *>(std::malloc(size_t(std::max(1, chunk->tempoCapacity))));
    else
        chunk->tempoData = new unsigned char[size_t(std::max(1, chunk->tempoCapacity))];
    m_lastPts = chunk->pts;
    m_lastDuration = chunk->duration;
    m_inputTotal += chunk->samples;
    m_outputTotal += chunk->expectedMin;

    const int samples = std::min(chunk->samples, chunk->size / std::max(1, sampleBytes() * m_channels));
    if (m_isFloat) {
        m_processor->putSamples(reinterpret_cast<const float *>(chunk->data), uint(samples));
    } else {
        m_floats.resize(size_t(samples) * size_t(m_channels));
        const auto *in = reinterpret_cast<const qint16 *>(chunk->data);
        for (size_t i = 0; i < m_floats.size(); ++i)
            m_floats[i] = float(in[i]) / 32768.0f;
        m_processor->putSamples(m_floats.data(), uint(samples));
    }
    m_queue.push_front(chunk);
    drain();
}

void Audio_Adaptor::drain()
{
    if (!m_processor || m_readyCount >= int(m_queue.size()))
        return;
    const int frameBytes = sampleBytes() * m_channels;
    // Oldest first: the back of the queue is the oldest, the front the newest.
    for (int i = int(m_queue.size()) - 1 - m_readyCount; i >= 0; --i) {
        PcmChunk *chunk = m_queue[size_t(i)];
        const bool newest = i == 0;
        const int want = newest ? chunk->expectedMax : chunk->expectedMin;
        const int have = chunk->tempoSize / frameBytes;
        // A chunk that already holds what it is owed (an older one that once was the newest, or
        // one owed nothing) is complete.
        if ((!newest && have >= chunk->expectedMin) || want <= 0) {
            chunk->expectedMin = have;
            ++m_readyCount;
            continue;
        }
        const int room = std::min(want - have, (chunk->tempoCapacity - chunk->tempoSize) / frameBytes);
        int received = 0;
        if (room > 0) {
            if (m_isFloat) {
                received = int(m_processor->receiveSamples(
                    reinterpret_cast<float *>(chunk->tempoData + chunk->tempoSize), uint(room)));
            } else {
                m_floats.resize(size_t(room) * size_t(m_channels));
                received = int(m_processor->receiveSamples(m_floats.data(), uint(room)));
                auto *out = reinterpret_cast<qint16 *>(chunk->tempoData + chunk->tempoSize);
                for (size_t k = 0; k < size_t(received) * size_t(m_channels); ++k)
                    out[k] = qint16(std::clamp(std::lround(m_floats[k] * 32768.0f), -32768L, 32767L));
            }
        }
        if (received <= 0)
            break;
        chunk->tempoSize += received * frameBytes;
        const int now = have + received;
        if (now == chunk->expectedMin) {
            ++m_readyCount;
        } else if (newest && now > chunk->expectedMin && m_processor->numUnprocessedSamples() == 0) {
            chunk->expectedMin = now;
            ++m_readyCount;
        }
        if (now < chunk->expectedMin)
            break;
    }
    if (m_readyCount == int(m_queue.size())) {
        m_inputTotal = 0;
        m_outputTotal = 0;
    }
}

PcmChunk *Audio_Adaptor::take()
{
    if (m_readyCount <= 0 || m_queue.empty())
        return nullptr;
    PcmChunk *chunk = m_queue.back();
    m_queue.pop_back();
    --m_readyCount;
    return chunk;
}

void Audio_Adaptor::finish(bool flush)
{
    if (!m_processor)
        return;
    if (flush) {
        if (m_processor->numUnprocessedSamples() > 0)
            m_processor->flush();
        drain();
    } else {
        m_readyCount = int(m_queue.size());
    }
}
