#include "files/link/HostDownloadContext.h"

#include "files/link/FileLinkConst.h"

bool HostDownloadContext::tryAcquire(const QString &folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int &used = m_used[folder];
    if (used >= FileLink::DownloadsPerFolder)
        return false;
    ++used;
    return true;
}

void HostDownloadContext::release(const QString &folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_used.find(folder);
    if (it == m_used.end())
        return;
    if (--it->second <= 0)
        m_used.erase(it);
}

int HostDownloadContext::inUse(const QString &folder) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_used.find(folder);
    return it == m_used.end() ? 0 : it->second;
}
