#include "board/whiteboard/CanvasIdGenerator.h"

#include <QDateTime>

CanvasIdGenerator::CanvasIdGenerator(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

void CanvasIdGenerator::seed(qlonglong largestStored)
{
    m_seeded = true;
    if (largestStored > 0 && (largestStored >> 14) > m_lastMs)
        m_lastMs = largestStored >> 14;
}

qlonglong CanvasIdGenerator::next()
{
    const qint64 now = m_clock();
    if (now <= m_lastMs) {
        if (m_counter + 1 > 9999) {
            ++m_lastMs;
            m_counter = 0;
        } else {
            ++m_counter;
        }
    } else {
        m_lastMs = now;
        m_counter = 0;
    }
    return (qlonglong(m_lastMs) << 14) | m_counter;
}
