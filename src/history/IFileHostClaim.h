#pragma once

#include <QString>

// The central's file host as the announcement store needs it: a published file is claimed before it
// is deleted, so that running transfers stop and new ones are refused, and released afterwards.
class IFileHostClaim
{
public:
    // False when no transfer knows the file (it may be deleted at once) or it is claimed already.
    virtual bool acquireFile(const QString &path) = 0;
    // Transfers of a claimed file that have not finished yet.
    virtual int runningTransfers(const QString &path) = 0;
    virtual void releaseFile(const QString &path) = 0;

protected:
    ~IFileHostClaim() = default;
};
