#pragma once

#include "files/link/IFileHostClaim.h"

#include <QFileInfo>
#include <QStringList>

#include <memory>
#include <vector>

// Stands in for the central's file host (FtpHostWorker) where a test needs its claim side alone:
// records each call by the first eight letters of the file name. With filesInUse a claim
// succeeds and the file has usersAtClaim running transfers; finishTransfers ends one of each.
class RecordingFileHost : public IFileHostClaim
{
public:
    bool acquireFile(const QString &path, HostFileContext::Entry &entry) override
    {
        calls << QStringLiteral("acquire ") + QFileInfo(path).fileName().left(8);
        if (!filesInUse)
            return false;
        entry = std::make_shared<HostFileEntry>();
        entry->users = usersAtClaim;
        entry->claimed = true;
        held.push_back(entry);
        return true;
    }
    void releaseFile(const QString &path) override
    {
        calls << QStringLiteral("release ") + QFileInfo(path).fileName().left(8);
    }
    void finishTransfers()
    {
        for (const HostFileContext::Entry &entry : held)
            if (entry->users > 0)
                --entry->users;
    }

    QStringList calls;
    bool filesInUse = true;
    quint32 usersAtClaim = 0;
    std::vector<HostFileContext::Entry> held;
};
