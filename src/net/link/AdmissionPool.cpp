#include "net/link/AdmissionPool.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>

#include <sys/socket.h>

AdmissionPool::AdmissionPool(int total, int perAddress)
    : m_total(total), m_perAddress(perAddress)
{
}

void AdmissionPool::setLimits(int total, int perAddress)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_total = total;
    m_perAddress = perAddress;
}

void AdmissionPool::setPreferred(Preferred preferred)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preferred = std::move(preferred);
}

void AdmissionPool::setClock(LinkClock clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

qint64 AdmissionPool::now() const
{
    if (m_clock)
        return m_clock();
    static const LinkClock monotonic = monotonicLinkClock();
    return monotonic();
}

AdmissionPool::Entries::iterator AdmissionPool::find(int id)
{
    return std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.id == id; });
}

template <typename Eligible>
AdmissionPool::Entries::iterator AdmissionPool::idlest(Eligible eligible)
{
    auto best = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->serving || !eligible(*it))
            continue;
        // Ties go to the older connection: entries are kept oldest first.
        if (best == m_entries.end() || it->lastActive < best->lastActive)
            best = it;
    }
    return best;
}

void AdmissionPool::evict(Entries::iterator it)
{
    if (it->evict)
        it->evict->store(true);
    if (it->wake)
        it->wake();
    m_entries.erase(it);
    ++m_evicted;
}

bool AdmissionPool::enter(int id, const QString &address, std::atomic<bool> *evictFlag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto preferred = [this](const QString &a) { return !m_preferred || m_preferred(a); };
    auto other = [&preferred](const Entry &e) { return !preferred(e.address); };
    const bool newcomerPreferred = preferred(address);

    if (m_perAddress > 0) {
        auto sameAddress = [&address](const Entry &e) { return e.address == address; };
        while (std::count_if(m_entries.begin(), m_entries.end(), sameAddress) >= m_perAddress) {
            auto victim = idlest(sameAddress);
            if (victim == m_entries.end()) {
                ++m_refused;
                return false;
            }
            evict(victim);
        }
    }
    if (m_total > 0) {
        while (static_cast<int>(m_entries.size()) >= m_total) {
            // Others give way first; a preferred newcomer may push out a preferred connection
            // only when no other one is idle.
            auto victim = idlest(other);
            if (victim == m_entries.end() && newcomerPreferred)
                victim = idlest([](const Entry &) { return true; });
            if (victim == m_entries.end()) {
                ++m_refused;
                return false;
            }
            evict(victim);
        }
    }
    Entry entry;
    entry.id = id;
    entry.address = address;
    entry.evict = evictFlag;
    entry.lastActive = now();
    m_entries.push_back(entry);
    return true;
}

void AdmissionPool::leave(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = find(id);
    if (it != m_entries.end())
        m_entries.erase(it);
}

bool AdmissionPool::handOver(int id, std::atomic<bool> *evictFlag, Wake wake)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = find(id);
    if (it == m_entries.end())
        return false;
    it->evict = evictFlag;
    it->wake = std::move(wake);
    return true;
}

bool AdmissionPool::setServing(int id, bool serving)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = find(id);
    if (it == m_entries.end())
        return false;
    it->serving = serving;
    it->lastActive = now();
    return true;
}

void AdmissionPool::touch(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = find(id);
    if (it != m_entries.end())
        it->lastActive = now();
}

int AdmissionPool::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_entries.size());
}

int AdmissionPool::countOf(const QString &address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                          [&address](const Entry &e) { return e.address == address; }));
}

bool AdmissionPool::prefers(const QString &address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_preferred || m_preferred(address);
}

quint64 AdmissionPool::evictedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_evicted;
}

quint64 AdmissionPool::refusedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refused;
}

void AdmissionPool::turnAway(qintptr descriptor, const char *what) const
{
    const quint64 refused = refusedCount();
    if (refused % 100 == 1)
        qWarning() << what << refused;
    QTcpSocket socket;
    if (socket.setSocketDescriptor(descriptor))
        socket.abort();
}

AdmissionPool::Preferred AdmissionPool::only(const QString &address)
{
    const QHostAddress wanted(address);
    return [wanted](const QString &peer) {
        return !wanted.isNull() && wanted.isEqual(QHostAddress(peer), QHostAddress::ConvertV4MappedToIPv4);
    };
}

QString AdmissionPool::peerAddressOf(qintptr descriptor)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return QString();
    const QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ipv4).toString() : address.toString();
}
