#include "net/link/LoginBackoff.h"

#include <algorithm>

qint64 LoginBackoff::waitAfter(int refusals)
{
    if (refusals <= 0)
        return 0;
    qint64 wait = FirstWaitMs;
    for (int i = 1; i < refusals && wait < MaxWaitMs; ++i)
        wait *= 2;
    return std::min(wait, MaxWaitMs);
}

bool LoginBackoff::forgotten(const Record &record, qint64 now) const
{
    return now >= record.until && now - record.lastRefusal > ForgetAfterMs;
}

qint64 LoginBackoff::waitOf(const QString &address, qint64 now) const
{
    const auto it = m_records.find(address);
    if (it == m_records.end() || forgotten(it->second, now))
        return 0;
    return std::max<qint64>(0, it->second.until - now);
}

void LoginBackoff::judging(const QString &address, qint64 now)
{
    const auto it = m_records.find(address);
    if (it == m_records.end() || forgotten(it->second, now))
        return;
    it->second.until = std::max(it->second.until, now + waitAfter(it->second.refusals));
}

void LoginBackoff::refused(const QString &address, qint64 now)
{
    auto it = m_records.find(address);
    if (it == m_records.end()) {
        makeRoom();
        it = m_records.emplace(address, Record()).first;
    } else {
        m_byQuiet.erase({it->second.lastRefusal, address});
        if (forgotten(it->second, now))
            it->second = Record();
    }
    Record &record = it->second;
    record.refusals = std::min(record.refusals + 1, 64);
    record.lastRefusal = now;
    record.until = std::max(record.until, now + waitAfter(record.refusals));
    m_byQuiet.emplace(now, address);
}

void LoginBackoff::admitted(const QString &address)
{
    const auto it = m_records.find(address);
    if (it == m_records.end())
        return;
    m_byQuiet.erase({it->second.lastRefusal, address});
    m_records.erase(it);
}

void LoginBackoff::makeRoom()
{
    if (int(m_records.size()) < MaxAddresses || m_byQuiet.empty())
        return;
    // The quietest: one quiet long enough to be forgotten, if there is one.
    const auto quietest = m_byQuiet.begin();
    m_records.erase(quietest->second);
    m_byQuiet.erase(quietest);
}
