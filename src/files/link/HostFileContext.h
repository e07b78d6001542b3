#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// What the host knows of one file in use: the transfers that hold it and whether the central has
// claimed it to delete or replace it. Transfers keep the entry and stop once it is claimed.
struct HostFileEntry
{
    std::atomic<quint32> users{0};
    std::atomic<bool> writer{false};
    std::atomic<bool> claimed{false};
};

// The registry of files in use by transfers, keyed by the cleaned absolute path.
class HostFileContext
{
public:
    using Entry = std::shared_ptr<HostFileEntry>;

    // Refused when the file is claimed or already has a writer; otherwise creates the file's
    // folder when missing and registers the writer.
    bool openUpload(const QString &path, Entry &entry);
    void closeUpload(const QString &path);
    // Refused when the file is claimed, missing, or its sidecar does not show it complete.
    bool openDownload(const QString &path, Entry &entry);
    void closeDownload(const QString &path);
    // Claims a file that a transfer uses; false when none does (the caller may delete at once) or
    // it is claimed already. The entry stays until unclaim.
    bool claim(const QString &path, Entry &entry);
    // Drops a claimed entry that no transfer holds any more.
    void unclaim(const QString &path);
    // Runs `remove` on a file no transfer uses, under the registry's lock so that none can open
    // it meanwhile; false (nothing run) when one does.
    bool removeUnused(const QString &path, const std::function<void()> &remove);

    int entryCount() const;

private:
    mutable std::mutex m_mutex; // guards m_entries (the entries' fields are atomics)
    std::map<QString, Entry> m_entries;
};
