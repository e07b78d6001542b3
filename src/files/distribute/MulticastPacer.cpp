#include "files/distribute/MulticastPacer.h"

#include <QDebug>

#include <algorithm>
#include <chrono>

namespace {

qint64 steadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

MulticastPacer::MulticastPacer() : MulticastPacer(Settings(), Clock()) {}

MulticastPacer::MulticastPacer(const Settings &settings, Clock clock)
    : m_settings(settings), m_clock(clock ? std::move(clock) : Clock(steadyMicroseconds)),
      m_rate(std::clamp(settings.startBytesPerSecond, settings.minBytesPerSecond, settings.maxBytesPerSecond))
{
}

qint64 MulticastPacer::delayFor(qint64 bytes)
{
    const double now = double(m_clock());
    const double perByte = 1e6 / double(m_rate);
    // Time not used before now is not saved up beyond one burst.
    m_due = std::max(m_due, now);
    m_due += double(bytes) * perByte;
    const double allowance = double(m_settings.burstBytes) * perByte;
    const double wait = m_due - now - allowance;
    return wait >= double(m_settings.minWaitUs) ? qint64(wait) : 0;
}

void MulticastPacer::beginRound()
{
    // Nothing learnt yet: the round probes from the start rate.
    m_checkPass = m_reported;
    m_due = 0;
}

MulticastPacer::Decision MulticastPacer::passReported(int seats, double worstLoss)
{
    if (seats <= 0 || worstLoss < 0)
        return Held;
    m_reported = true;
    m_checkPass = false;
    worstLoss = std::min(worstLoss, 1.0);
    if (m_linkLoss < 0 || worstLoss < m_linkLoss)
        m_linkLoss = worstLoss;
    Decision decision = Held;
    const qint64 before = m_rate;
    if (worstLoss <= m_linkLoss + m_settings.tolerance) {
        const double factor = m_settled ? m_settings.settledRaise : m_settings.raise;
        m_rate = std::min(m_settings.maxBytesPerSecond, qint64(double(m_rate) * factor));
        decision = m_rate > before ? Raised : Held;
        if (m_rate == m_settings.maxBytesPerSecond)
            m_settled = true;  // nothing left to find
    } else {
        m_rate = std::max(m_settings.minBytesPerSecond, qint64(double(m_rate) * m_settings.cut));
        m_settled = true;
        decision = m_rate < before ? Lowered : Held;
    }
    qInfo().noquote() << "multicast pace" << before << "->" << m_rate << "bytes/s, worst loss" << worstLoss
                      << "link" << m_linkLoss << "seats" << seats;
    return decision;
}
