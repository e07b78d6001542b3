#pragma once

#include <QtGlobal>

class RtpPeerCommand;
class VideoLiveSessionCommand;

// The seat's player of the teacher's live video: started by command 161 (the activity), given a
// stream by command 162 (or told that it ended with 0, 0), a retransmission peer by command 103,
// stopped by command 70 with kind 8 of its own activity and at logout, as its routes
// (VideoLivePresentRoutes) hand them on; the session's tests hand them a recording player.
class IVideoLivePresent
{
public:
    virtual bool started() const = 0;
    // The activity number of command 161.
    virtual quint32 activityNumber() const = 0;
    virtual void start(quint32 number, quint16 payloadSize, quint16 seatCount) = 0;
    virtual void launchSession(VideoLiveSessionCommand *session) = 0;
    virtual void assignPeer(RtpPeerCommand *peer) = 0;
    virtual void stop() = 0;

protected:
    ~IVideoLivePresent() = default;
};
