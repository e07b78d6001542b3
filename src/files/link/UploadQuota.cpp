#include "files/link/UploadQuota.h"

#include <QStorageInfo>

void UploadQuota::setLimits(qint64 perSeat, qint64 reserve)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_perSeat = perSeat;
    m_reserve = reserve;
}

void UploadQuota::setFreeSpaceProbe(FreeSpaceProbe probe)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_probe = std::move(probe);
}

qint64 UploadQuota::freeBytes(const QString &folder) const
{
    FreeSpaceProbe probe;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        probe = m_probe;
    }
    if (probe)
        return probe(folder);
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

bool UploadQuota::fitsAboveReserve(qint64 bytes, qint64 freeBytes) const
{
    if (freeBytes < 0)
        return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    return bytes >= 0 && m_reservedTotal + bytes <= freeBytes - m_reserve;
}

void UploadQuota::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Running uploads keep their reservations; only what was charged is forgotten.
    for (auto &entry : m_accounts)
        entry.second.charged = 0;
}

bool UploadQuota::reserve(const QString &key, qint64 bytes, qint64 freeBytes)
{
    if (bytes < 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    Account &account = m_accounts[key];
    if (account.charged + account.reserved + bytes > m_perSeat)
        return false;
    // Reserved bytes not written yet still lie in the free space the system reports.
    if (freeBytes >= 0 && m_reservedTotal + bytes > freeBytes - m_reserve)
        return false;
    account.reserved += bytes;
    m_reservedTotal += bytes;
    return true;
}

void UploadQuota::settle(const QString &key, qint64 reserved, qint64 written)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Account &account = m_accounts[key];
    account.reserved = qMax<qint64>(0, account.reserved - reserved);
    account.charged += qMax<qint64>(0, written);
    m_reservedTotal = qMax<qint64>(0, m_reservedTotal - reserved);
}

qint64 UploadQuota::used(const QString &key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_accounts.find(key);
    return it == m_accounts.end() ? 0 : it->second.charged + it->second.reserved;
}
