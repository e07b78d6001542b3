#include "files/link/HostDownloadContext.h"

#include "files/link/FileLinkConst.h"

bool HostDownloadContext::tryAcquire(const QString &folder, int channelId, const QString &address, bool linked)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Folder &folderSlots = m_folders[folder];
    const auto held = folderSlots.byAddress.find(address);
    const bool free = folderSlots.used < FileLink::DownloadsPerFolder
                      && (held == folderSlots.byAddress.end() || held->second < shareOf(linked))
                      && (linked || !linkedWaits(folder, folderSlots, channelId));
    if (!free) {
        if (folderSlots.used == 0)
            m_folders.erase(folder);
        m_waiting[channelId] = Waiter{folder, address, linked};
        return false;
    }
    ++folderSlots.used;
    ++folderSlots.byAddress[address];
    m_waiting.erase(channelId);
    return true;
}

void HostDownloadContext::release(const QString &folder, const QString &address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_folders.find(folder);
    if (it == m_folders.end())
        return;
    auto held = it->second.byAddress.find(address);
    if (held != it->second.byAddress.end() && --held->second <= 0)
        it->second.byAddress.erase(held);
    if (--it->second.used <= 0)
        m_folders.erase(it);
}

void HostDownloadContext::stopWaiting(int channelId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiting.erase(channelId);
}

bool HostDownloadContext::isWaitedFor(const QString &folder) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &waiter : m_waiting) {
        if (waiter.second.folder == folder)
            return true;
    }
    return false;
}

int HostDownloadContext::shareOf(bool linked)
{
    return linked ? FileLink::DownloadsPerSeatAddress : FileLink::DownloadsPerOtherAddress;
}

bool HostDownloadContext::linkedWaits(const QString &folder, const Folder &folderSlots, int except) const
{
    for (const auto &entry : m_waiting) {
        const Waiter &waiter = entry.second;
        if (entry.first == except || !waiter.linked || waiter.folder != folder)
            continue;
        const auto held = folderSlots.byAddress.find(waiter.address);
        if (held == folderSlots.byAddress.end() || held->second < shareOf(true))
            return true;
    }
    return false;
}

int HostDownloadContext::inUse(const QString &folder) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_folders.find(folder);
    return it == m_folders.end() ? 0 : it->second.used;
}

int HostDownloadContext::heldBy(const QString &folder, const QString &address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_folders.find(folder);
    if (it == m_folders.end())
        return 0;
    auto held = it->second.byAddress.find(address);
    return held == it->second.byAddress.end() ? 0 : held->second;
}
