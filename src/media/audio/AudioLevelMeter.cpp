#include "media/audio/AudioLevelMeter.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The smoothing weights are single-precision constants, widened.
const double KeepWeight = double(0.85f);
const double NewWeight = double(0.15f);

double toDb(double power)
{
    const double db = 20.0 * std::log10(std::sqrt(power));
    return std::isfinite(db) ? db : AudioLevelMeter::Floor;
}

} // namespace

void AudioLevelMeter::setFormat(bool isFloat, int channels)
{
    m_isFloat = isFloat;
    m_channels = channels;
    setByteCount(0);
}

void AudioLevelMeter::setByteCount(int bytes)
{
    m_byteCount = std::max(0, bytes);
    m_frameCount = m_byteCount / (m_channels == 2 ? 2 : 1) / (m_isFloat ? 4 : 2);
}

void AudioLevelMeter::process(unsigned char *buffer, bool mute, double gain, double &level, double &maxLevel) const
{
    if (!buffer || m_frameCount <= 0)
        return;
    // Frames step over both samples of a stereo pair; any other layout is read sample by sample,
    // which keeps every index inside the buffer.
    const int step = m_channels == 2 ? 2 : 1;
    double sum = 0;
    double peak = 0;
    if (m_isFloat) {
        auto *s = reinterpret_cast<float *>(buffer);
        for (int i = 0; i < m_frameCount; ++i) {
            const float in = s[i * step];
            const double scaled = std::clamp(gain < 1.0 ? double(in) * gain : double(in), -1.0, 1.0);
            const double measured = mute && gain >= 1.0 ? double(in) : scaled;
            if (!mute) {
                s[i * step] = float(scaled);
                if (step == 2)
                    s[i * step + 1] = float(scaled);
            }
            const double v = measured * measured;
            sum += v;
            peak = std::max(peak, v);
        }
    } else {
        auto *s = reinterpret_cast<qint16 *>(buffer);
        for (int i = 0; i < m_frameCount; ++i) {
            const qint16 in = s[i * step];
            const qint16 scaled = gain < 1.0 ? qint16(std::clamp(double(in) * gain, -32768.0, 32767.0)) : in;
            const double measured = (mute && gain >= 1.0 ? double(in) : double(scaled)) / 32767.0;
            if (!mute) {
                s[i * step] = scaled;
                if (step == 2)
                    s[i * step + 1] = scaled;
            }
            const double v = measured * measured;
            sum += v;
            peak = std::max(peak, v);
        }
    }
    if (mute)
        std::memset(buffer, 0, size_t(m_byteCount));
    const double rms = toDb(sum / m_frameCount);
    const double pk = toDb(peak);
    level = KeepWeight * level + NewWeight * rms;
    maxLevel = pk > maxLevel ? pk : KeepWeight * maxLevel + NewWeight * pk;
}
