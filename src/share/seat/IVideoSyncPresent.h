#pragma once

#include <QtGlobal>

class SyncVideoStateCommand;

// The seat's synchronised video as its routes (VideoSyncPresentRoutes) drive it: the central's
// player state (code 20), each file a distribution round announces (after code 52) and the end of
// the login; the session's tests hand them a recording player.
class IVideoSyncPresent
{
public:
    virtual void toState(SyncVideoStateCommand *state) = 0;
    // failed: the seat could not take the file (it went to the failed files).
    virtual void onFileAppended(quint32 activityNumber, quint32 identity, bool failed) = 0;
    virtual void stop() = 0;
    // The central's host clock (ms) as the login's confirmation (code 4) carries it: the states
    // carry the same clock, so a state kept for a seat while it was away can be aged.
    virtual void onHostClock(qint64 hostClock) = 0;

protected:
    ~IVideoSyncPresent() = default;
};
