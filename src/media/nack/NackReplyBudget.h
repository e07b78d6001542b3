#pragma once

#include <QtGlobal>

#include <deque>
#include <utility>

// What one retransmission connection may be sent: a small multiple of the stream's own rate (the
// bytes its stores took in over the last seconds), never less than a floor that lets a stream that
// has only begun be repaired, with a burst of about a second at that rate. A peer that asks for more
// waits for its budget to come back; however it asks, its replies stay within the multiple.
class NackReplyBudget
{
public:
    NackReplyBudget(int multiple, qint64 floorBytesPerSecond, int burstMs, int rateWindowMs);

    // Time passes: the budget grows at the allowed rate. streamBytes: what the stream's stores took
    // in since they started (it only grows).
    void update(qint64 now, qint64 streamBytes);
    // Takes `bytes` from the budget; false, taking nothing, when the budget is short of them.
    bool spend(int bytes);

    qint64 available() const { return m_tokens; }
    // The stream's rate and what the connection may be sent, bytes per second.
    qint64 streamRate() const { return m_streamRate; }
    qint64 allowedRate() const;

private:
    const int m_multiple;
    const qint64 m_floor;
    const int m_burstMs;
    const int m_rateWindowMs;
    std::deque<std::pair<qint64, qint64>> m_samples; // (time, stream bytes), oldest first
    qint64 m_streamRate = 0;
    qint64 m_tokens = -1; // full at the first update
    qint64 m_last = 0;
};
