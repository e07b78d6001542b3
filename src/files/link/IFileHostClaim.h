#pragma once

#include "files/link/HostFileContext.h"

#include <QString>

// The file host as a caller that deletes or replaces a published file sees it: the file is
// claimed first, so that running transfers of it stop and new ones are refused, and released
// once changed.
class IFileHostClaim
{
public:
    // false when no transfer uses the file (change it at once) or it is claimed already. With
    // true the caller waits until the entry's users reach 0, changes the file and then releases it.
    virtual bool acquireFile(const QString &path, HostFileContext::Entry &entry) = 0;
    // Also drops a claim whose caller gave up waiting.
    virtual void releaseFile(const QString &path) = 0;

protected:
    ~IFileHostClaim() = default;
};
