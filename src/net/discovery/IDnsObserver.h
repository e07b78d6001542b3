#pragma once

#include <QList>

class DnsAnnouncement;

// Hears the verified announcements of the other instances every poll, also when there were none,
// so that it can age its entries. The records belong to the caller and die after the call.
class IDnsObserver
{
public:
    virtual void onAnnouncement(const QList<DnsAnnouncement *> &announcements) = 0;

protected:
    ~IDnsObserver() = default;
};
