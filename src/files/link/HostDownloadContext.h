#pragma once

#include <QString>

#include <map>
#include <mutex>

// Download slots of the file host: at most FileLink::DownloadsPerFolder downloads per request
// folder text run at once. A folder's count disappears when its last slot comes back.
class HostDownloadContext
{
public:
    // Takes one of the folder's slots without waiting; false when all are taken.
    bool tryAcquire(const QString &folder);
    void release(const QString &folder);
    int inUse(const QString &folder) const;

private:
    mutable std::mutex m_mutex; // guards m_used
    std::map<QString, int> m_used;
};
