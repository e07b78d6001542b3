#include "net/link/AdmissionPool.h"

#include <QDebug>

#include <algorithm>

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

void AdmissionPool::evictOldest(const QString *address)
{
    auto it = address ? std::find_if(m_waiting.begin(), m_waiting.end(),
                                     [address](const Waiting &w) { return w.address == *address; })
                      : m_waiting.begin();
    if (it == m_waiting.end())
        return;
    qDebug() << "seat host closes unadmitted" << it->id << it->address;
    if (it->evict)
        it->evict->store(true);
    m_waiting.erase(it);
}

void AdmissionPool::enter(int id, const QString &address, std::atomic<bool> *evict)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_perAddress > 0) {
        auto sameAddress = [&address](const Waiting &w) { return w.address == address; };
        while (std::count_if(m_waiting.begin(), m_waiting.end(), sameAddress) >= m_perAddress)
            evictOldest(&address);
    }
    if (m_total > 0) {
        while (static_cast<int>(m_waiting.size()) >= m_total)
            evictOldest(nullptr);
    }
    m_waiting.push_back(Waiting{id, address, evict});
}

void AdmissionPool::leave(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_waiting.begin(), m_waiting.end(), [id](const Waiting &w) { return w.id == id; });
    if (it != m_waiting.end())
        m_waiting.erase(it);
}

int AdmissionPool::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_waiting.size());
}

int AdmissionPool::countOf(const QString &address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_waiting.begin(), m_waiting.end(),
                                          [&address](const Waiting &w) { return w.address == address; }));
}
