#include "media/nack/NackReplyBudget.h"

#include <algorithm>

namespace {
// Samples of the stream's bytes are kept at least this far apart.
constexpr qint64 SampleEveryMs = 100;
} // namespace

NackReplyBudget::NackReplyBudget(int multiple, qint64 floorBytesPerSecond, int burstMs, int rateWindowMs)
    : m_multiple(std::max(1, multiple)), m_floor(std::max<qint64>(1, floorBytesPerSecond)),
      m_burstMs(std::max(1, burstMs)), m_rateWindowMs(std::max(1, rateWindowMs))
{
}

qint64 NackReplyBudget::allowedRate() const
{
    return std::max(m_floor, m_multiple * m_streamRate);
}

void NackReplyBudget::update(qint64 now, qint64 streamBytes)
{
    if (m_samples.empty() || now - m_samples.back().first >= SampleEveryMs)
        m_samples.emplace_back(now, streamBytes);
    while (m_samples.size() > 2 && now - m_samples[1].first >= m_rateWindowMs)
        m_samples.pop_front();
    const qint64 span = now - m_samples.front().first;
    if (span > 0)
        m_streamRate = std::max<qint64>(0, streamBytes - m_samples.front().second) * 1000 / span;

    const qint64 rate = allowedRate();
    const qint64 capacity = rate * m_burstMs / 1000;
    if (m_tokens < 0) {
        m_tokens = capacity;
    } else if (now > m_last) {
        m_tokens = std::min(capacity, m_tokens + rate * (now - m_last) / 1000);
    }
    m_last = std::max(m_last, now);
}

bool NackReplyBudget::spend(int bytes)
{
    if (bytes <= 0)
        return true;
    if (m_tokens < bytes)
        return false;
    m_tokens -= bytes;
    return true;
}
