#pragma once

#include <QList>
#include <QtGlobal>

class DnsAnnouncement;

// Hears the verified announcements of the other instances as they arrive (at most one call per
// poll spacing), also when none of a batch was verified, and, while none arrive, when
// msUntilAging says, so that it can age its entries. The records belong to the caller and die
// after the call.
class IDnsObserver
{
public:
    virtual void onAnnouncement(const QList<DnsAnnouncement *> &announcements) = 0;
    // Milliseconds until the observer must be called even without announcements (0: now), or -1
    // when it has nothing to age. Asked after every call and when the discovery is told that an
    // observer's aging changed.
    virtual qint64 msUntilAging() const { return -1; }

protected:
    ~IDnsObserver() = default;
};
