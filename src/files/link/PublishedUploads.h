#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <mutex>
#include <utility>

class HostFileContext;

// The files each address uploaded into one sub-folder of the published folder, oldest first. The
// seats put their screen reports there, under a new name every time: only the newest few of one
// address and folder are kept, and an upload that ends before its file is whole leaves nothing
// behind. A file a transfer still uses is left for the next upload of its address to try again.
// One address writes into a few sub-folders only (the seats use one): without that bound the
// newest few of each of thousands of folders add up to thousands of files.
// Safe from any thread.
class PublishedUploads
{
public:
    // Enough for the picture on show, the one that replaces it and the one on its way.
    static constexpr int DefaultKeep = 3;
    // The seats' report folder with room to spare.
    static constexpr int DefaultFolders = 2;

    explicit PublishedUploads(int keep = DefaultKeep, int folders = DefaultFolders);

    // Whether `address` may upload into `folder` now: a folder it holds already, or a new one while
    // it holds fewer than its bound (the folder is then held for it until the next reset). Asked
    // before anything of the upload is written, so a refused upload leaves nothing on disk.
    bool admit(const QString &address, const QString &folder);

    // An upload from `address` writes `path` in `folder` now: the path is counted for the
    // address, and the oldest files beyond the bound (with their resume records) are deleted
    // where no transfer uses them. `files` tells which do.
    void enter(const QString &address, const QString &folder, const QString &path, HostFileContext &files);
    // The upload of `path` ended before its file was whole: it is no longer counted (the caller,
    // still its writer, deletes it).
    void forget(const QString &path);
    // A new session: nothing is counted (its start empties the folders).
    void reset();

    // Files counted for an address in a folder.
    int countOf(const QString &address, const QString &folder) const;

    // Deletes a published file and its resume record.
    static void remove(const QString &path);

private:
    using Key = std::pair<QString, QString>; // address, folder

    const int m_keep;
    const int m_folders;
    mutable std::mutex m_mutex; // guards m_files and m_held
    std::map<Key, std::deque<QString>> m_files;
    // The folders each address was admitted to.
    std::map<QString, QStringList> m_held;
};
