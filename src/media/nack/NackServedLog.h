#pragma once

#include <QtGlobal>

#include <deque>
#include <unordered_set>
#include <utility>

// What one retransmission connection was sent, so that no packet goes to it twice while the stream's
// stores may still hold it: a peer that asks again for what it got (an 8-byte request that names a
// whole frame, over and over) gets nothing more for it. The oldest entries go when the log is full.
class NackServedLog
{
public:
    static quint32 videoKey(quint16 frameNumber, int packetNumber)
    {
        return quint32(frameNumber) << 13 | quint32(packetNumber & 0x1FFF);
    }
    static quint32 audioKey(quint16 sequenceNumber) { return 1u << 31 | sequenceNumber; }

    explicit NackServedLog(qint64 windowMs, int capacity) : m_windowMs(windowMs), m_capacity(capacity) {}

    // Whether the key was sent within the window before `now`.
    bool contains(quint32 key, qint64 now)
    {
        expire(now);
        return m_keys.count(key) > 0;
    }
    void note(quint32 key, qint64 now)
    {
        if (!m_keys.insert(key).second)
            return;
        m_order.emplace_back(key, now);
        if (int(m_order.size()) > m_capacity) {
            m_keys.erase(m_order.front().first);
            m_order.pop_front();
        }
    }
    int size() const { return int(m_order.size()); }

private:
    void expire(qint64 now)
    {
        while (!m_order.empty() && now - m_order.front().second > m_windowMs) {
            m_keys.erase(m_order.front().first);
            m_order.pop_front();
        }
    }

    const qint64 m_windowMs;
    const int m_capacity;
    std::deque<std::pair<quint32, qint64>> m_order; // oldest first
    std::unordered_set<quint32> m_keys;
};
