#include "files/link/HostFileContext.h"

#include "files/link/DownloadResumeRecord.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString key(const QString &path)
{
    return QDir::cleanPath(path);
}
} // namespace

bool HostFileContext::openUpload(const QString &path, Entry &entry)
{
    const QString k = key(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(k);
    if (it != m_entries.end() && (it->second->claimed || it->second->writer))
        return false;
    if (!QDir().mkpath(QFileInfo(k).absolutePath()))
        return false;
    if (it == m_entries.end())
        it = m_entries.emplace(k, std::make_shared<HostFileEntry>()).first;
    ++it->second->users;
    it->second->writer = true;
    entry = it->second;
    return true;
}

void HostFileContext::closeUpload(const QString &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(key(path));
    if (it == m_entries.end() || !it->second->writer)
        return;
    --it->second->users;
    it->second->writer = false;
    if (it->second->users == 0 && !it->second->claimed)
        m_entries.erase(it);
}

bool HostFileContext::openDownload(const QString &path, Entry &entry)
{
    const QString k = key(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(k);
    if (it != m_entries.end() && it->second->claimed)
        return false;
    const QFileInfo info(k);
    if (!info.isFile())
        return false;
    DownloadResumeRecord record(info.dir().absolutePath() + QStringLiteral("/.."), info.dir().dirName(),
                                info.fileName());
    if (!record.load() || !record.isComplete())
        return false;
    if (it == m_entries.end())
        it = m_entries.emplace(k, std::make_shared<HostFileEntry>()).first;
    ++it->second->users;
    entry = it->second;
    return true;
}

void HostFileContext::closeDownload(const QString &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(key(path));
    if (it == m_entries.end() || it->second->users == 0)
        return;
    --it->second->users;
    if (it->second->users == 0 && !it->second->claimed)
        m_entries.erase(it);
}

bool HostFileContext::claim(const QString &path, Entry &entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(key(path));
    if (it == m_entries.end() || it->second->claimed)
        return false;
    it->second->claimed = true;
    entry = it->second;
    return true;
}

void HostFileContext::unclaim(const QString &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(key(path));
    if (it == m_entries.end() || !it->second->claimed)
        return;
    // A claimer that gave up waiting drops its claim too; otherwise the entry would stay claimed
    // after its last transfer and the file could never be served again.
    it->second->claimed = false;
    if (it->second->users == 0)
        m_entries.erase(it);
}

int HostFileContext::entryCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_entries.size());
}

bool HostFileContext::removeUnused(const QString &path, const std::function<void()> &remove)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_entries.count(key(path)) > 0)
        return false;
    remove();
    return true;
}
