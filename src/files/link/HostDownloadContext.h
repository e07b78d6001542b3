#pragma once

#include <QString>

#include <map>
#include <mutex>

// Download slots of the file host: at most FileLink::DownloadsPerFolder downloads per request
// folder text run at once, and one address holds no more than its share of a folder's slots
// (FileLink::DownloadsPerSeatAddress for a linked seat's address, FileLink::DownloadsPerOtherAddress
// for any other). A request refused a slot counts as waiting for its folder until it gets one or
// stops waiting; while a linked seat's request that its share allows waits, other addresses take
// no slot of that folder.
// A folder's count disappears when its last slot comes back. Safe from any thread.
class HostDownloadContext
{
public:
    // Takes one of the folder's slots for channel `channelId`, whose peer is `address` (`linked`:
    // a linked seat's), without waiting; false when none is free to it (it then waits).
    bool tryAcquire(const QString &folder, int channelId, const QString &address, bool linked);
    void release(const QString &folder, const QString &address);
    // The channel's request no longer waits for a slot (served without one, refused or gone).
    void stopWaiting(int channelId);
    // Whether some request waits for a slot of the folder.
    bool isWaitedFor(const QString &folder) const;

    int inUse(const QString &folder) const;
    int heldBy(const QString &folder, const QString &address) const;

private:
    struct Folder
    {
        int used = 0;
        std::map<QString, int> byAddress;
    };
    struct Waiter
    {
        QString folder;
        QString address;
        bool linked = false;
    };

    static int shareOf(bool linked);
    // Whether a linked seat's request other than `except` waits for the folder and may take a slot.
    bool linkedWaits(const QString &folder, const Folder &folderSlots, int except) const;

    mutable std::mutex m_mutex; // guards m_folders and m_waiting
    std::map<QString, Folder> m_folders;
    std::map<int, Waiter> m_waiting; // by channel id
};
