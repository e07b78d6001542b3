#pragma once

#include <QtGlobal>

#include <functional>

// Page keys: milliseconds since the epoch shifted left by 14 bits, OR a counter of 0 to 9999 for
// keys made within one millisecond. Keys keep increasing when the clock goes back, and, through
// the seed (the largest key stored), across runs.
class CanvasIdGenerator
{
public:
    using Clock = std::function<qint64()>;

    explicit CanvasIdGenerator(Clock clock = {});

    bool seeded() const { return m_seeded; }
    void seed(qlonglong largestStored);
    qlonglong next();

private:
    Clock m_clock;
    bool m_seeded = false;
    qint64 m_lastMs = 0;
    int m_counter = 0;
};
