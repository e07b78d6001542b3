#pragma once

#include "SinkRecorder.h"

#include <QFile>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The sound a player wrote to its speaker, slice by slice in the order written, with the time the
// player gave each slice: the program's own output. Summarised as a recording of the sink is
// (tone_summary.py), it tells whether the sound was whole, at its pitch and without a hole, and the
// slices' times whether the player's timeline left one. A sink's recording tells that only when the
// player and the sound server get the CPU in time: on a busy machine a starved server ran dry
// though the player had written everything, and its recording showed holes the program never made.
class WrittenSound
{
public:
    WrittenSound(int sampleRate, int channels, bool isFloat)
        : m_rate(sampleRate), m_channels(std::max(1, channels)), m_isFloat(isFloat)
    {
    }

    // A slice of interleaved samples in the format above, due at ptsMs; any thread.
    void add(const unsigned char *data, int length, qint64 ptsMs)
    {
        const int frameBytes = m_channels * (m_isFloat ? 4 : 2);
        const int frames = length / frameBytes;
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < frames; ++i) {
            const unsigned char *at = data + i * frameBytes; // the first channel
            if (m_isFloat) {
                float value;
                std::memcpy(&value, at, sizeof value);
                m_samples.push_back(qint16(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f)));
            } else {
                qint16 value;
                std::memcpy(&value, at, sizeof value);
                m_samples.push_back(value);
            }
        }
        const double durationMs = frames * 1000.0 / m_rate;
        if (m_slices > 0)
            m_longestHoleMs = std::max(m_longestHoleMs, double(ptsMs) - m_endMs);
        m_endMs = double(ptsMs) + durationMs;
        ++m_slices;
    }

    int slices() const
    {
        QMutexLocker lock(&m_mutex);
        return m_slices;
    }

    // The longest time from a slice's end to the next slice's time (ms): a hole in the player's
    // timeline, which the samples alone do not show.
    double longestHoleMs() const
    {
        QMutexLocker lock(&m_mutex);
        return m_longestHoleMs;
    }

    // Writes the first channel of what was written as a mono 16-bit WAV at wav; false on failure.
    bool save(const QString &wav) const
    {
        QMutexLocker lock(&m_mutex);
        QFile file(wav);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const quint32 dataBytes = quint32(m_samples.size() * sizeof(qint16));
        QByteArray head;
        const auto put32 = [&head](quint32 v) { v = qToLittleEndian(v); head.append(reinterpret_cast<const char *>(&v), 4); };
        const auto put16 = [&head](quint16 v) { v = qToLittleEndian(v); head.append(reinterpret_cast<const char *>(&v), 2); };
        head.append("RIFF");
        put32(36 + dataBytes);
        head.append("WAVEfmt ");
        put32(16);
        put16(1); // PCM
        put16(1); // mono
        put32(quint32(m_rate));
        put32(quint32(m_rate * 2));
        put16(2);
        put16(16);
        head.append("data");
        put32(dataBytes);
        return file.write(head) == head.size()
            && file.write(reinterpret_cast<const char *>(m_samples.data()), dataBytes) == qint64(dataBytes);
    }

    // The tone's summary (SinkRecorder::summarise) of what was written, kept as a WAV at wav, with
    // "holeMs" (longestHoleMs). Empty on failure.
    QJsonObject summarise(const QString &wav) const
    {
        if (!save(wav))
            return {};
        QJsonObject summary = SinkRecorder::summarise(wav);
        if (!summary.isEmpty())
            summary["holeMs"] = longestHoleMs();
        return summary;
    }

private:
    const int m_rate;
    const int m_channels;
    const bool m_isFloat;
    mutable QMutex m_mutex; // guards the fields below
    std::vector<qint16> m_samples;
    int m_slices = 0;
    double m_endMs = 0;
    double m_longestHoleMs = 0;
};
