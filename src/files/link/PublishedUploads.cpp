#include "files/link/PublishedUploads.h"

#include "files/link/DownloadResumeRecord.h"
#include "files/link/HostFileContext.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

PublishedUploads::PublishedUploads(int keep, int folders)
    : m_keep(std::max(1, keep)), m_folders(std::max(1, folders))
{
}

bool PublishedUploads::admit(const QString &address, const QString &folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList &held = m_held[address];
    if (held.contains(folder))
        return true;
    if (held.size() >= m_folders)
        return false;
    held.append(folder);
    return true;
}

void PublishedUploads::enter(const QString &address, const QString &folder, const QString &path,
                             HostFileContext &files)
{
    const QString cleaned = QDir::cleanPath(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::deque<QString> &kept = m_files[Key(address, folder)];
    // A resumed upload of a name it holds already moves to the newest place.
    kept.erase(std::remove(kept.begin(), kept.end(), cleaned), kept.end());
    kept.push_back(cleaned);
    for (auto it = kept.begin(); int(kept.size()) > m_keep && it != kept.end() - 1;) {
        const QString old = *it;
        if (files.removeUnused(old, [&old] { remove(old); }))
            it = kept.erase(it);
        else
            ++it;
    }
}

void PublishedUploads::forget(const QString &path)
{
    const QString cleaned = QDir::cleanPath(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto &entry : m_files) {
        std::deque<QString> &kept = entry.second;
        kept.erase(std::remove(kept.begin(), kept.end(), cleaned), kept.end());
    }
}

void PublishedUploads::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files.clear();
    m_held.clear();
}

int PublishedUploads::countOf(const QString &address, const QString &folder) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(Key(address, folder));
    return it == m_files.end() ? 0 : int(it->second.size());
}

void PublishedUploads::remove(const QString &path)
{
    const QFileInfo info(path);
    const DownloadResumeRecord record(info.dir().absolutePath() + QStringLiteral("/.."), info.dir().dirName(),
                                      info.fileName());
    QFile::remove(record.metaPath());
    if (QFile::exists(path) && !QFile::remove(path))
        qWarning() << "published upload not removed" << path;
}
