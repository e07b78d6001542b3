#include "net/base/BoundedLog.h"

#include <QDebug>

#include <algorithm>
#include <vector>

namespace {
const QString OtherPeers = QStringLiteral("other peers");
}

BoundedLog::BoundedLog(LinkClock clock, qint64 summaryEveryMs, int keyLimit)
    : m_clock(std::move(clock)), m_every(summaryEveryMs), m_limit(qMax(1, keyLimit))
{
}

void BoundedLog::setClock(LinkClock clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

qint64 BoundedLog::now() const
{
    if (m_clock)
        return m_clock();
    static const LinkClock monotonic = monotonicLinkClock();
    return monotonic();
}

QString BoundedLog::summary(const Key &key, const Entry &entry, qint64 now)
{
    return QStringLiteral("%1 from %2: %3 more in %4 ms")
        .arg(QString::fromLatin1(key.first), key.second)
        .arg(entry.count)
        .arg(now - entry.since);
}

void BoundedLog::forgetQuiet(qint64 t)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.count == 0 && t - it->second.since >= m_every)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

void BoundedLog::write(const char *kind, const QString &peer, const QString &detail)
{
    QString line;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const qint64 t = now();
        Key key(QByteArray(kind), peer);
        auto it = m_entries.find(key);
        if (it == m_entries.end() && static_cast<int>(m_entries.size()) >= m_limit) {
            forgetQuiet(t);
            if (static_cast<int>(m_entries.size()) >= m_limit) {
                key.second = OtherPeers;
                it = m_entries.find(key);
                if (it == m_entries.end()) {
                    // Room for the shared key is made by dropping any one peer's entry; its
                    // count is written first so that nothing counted is lost.
                    auto victim = m_entries.begin();
                    if (victim->second.count > 0)
                        qDebug().noquote() << summary(victim->first, victim->second, t);
                    m_entries.erase(victim);
                }
            }
        }
        if (it != m_entries.end() && it->second.count == 0 && t - it->second.since >= m_every) {
            // Quiet for a whole period: this is a new burst.
            m_entries.erase(it);
            it = m_entries.end();
        }
        if (it == m_entries.end()) {
            m_entries.emplace(key, Entry{t, 0});
            line = QString::fromLatin1(kind);
            if (!detail.isEmpty())
                line += QLatin1Char(' ') + detail;
            line += QStringLiteral(" from ") + peer;
        } else {
            if (++it->second.count == 1 && m_onCounted)
                m_onCounted();
            ++m_counted;
            if (t - it->second.since < m_every)
                return;
            line = summary(it->first, it->second, t);
            it->second = Entry{t, 0};
        }
    }
    qDebug().noquote() << line;
}

void BoundedLog::flush()
{
    std::vector<QString> lines;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const qint64 t = now();
        for (auto &entry : m_entries) {
            if (entry.second.count > 0 && t - entry.second.since >= m_every) {
                lines.push_back(summary(entry.first, entry.second, t));
                entry.second = Entry{t, 0};
            }
        }
        forgetQuiet(t);
    }
    for (const QString &line : lines)
        qDebug().noquote() << line;
}

void BoundedLog::flushAll()
{
    std::vector<QString> lines;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const qint64 t = now();
        for (const auto &entry : m_entries) {
            if (entry.second.count > 0)
                lines.push_back(summary(entry.first, entry.second, t));
        }
        m_entries.clear();
    }
    for (const QString &line : lines)
        qDebug().noquote() << line;
}

qint64 BoundedLog::msUntilFlush(qint64 idleBound) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 t = now();
    qint64 wait = idleBound;
    for (const auto &entry : m_entries) {
        if (entry.second.count > 0)
            wait = std::min(wait, std::max<qint64>(0, entry.second.since + m_every - t));
    }
    return wait;
}

void BoundedLog::setOnCounted(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onCounted = std::move(hook);
}

quint64 BoundedLog::countedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counted;
}

int BoundedLog::keyCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_entries.size());
}
