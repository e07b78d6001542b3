#pragma once

#include "classroom/seat/ISeatActivity.h"

class FileReceiveHelper;
class IVideoSyncPresent;

// The synchronised video's commands on the seat, an activity the composition adds to the seat
// session (and the session's tests, with a recording player):
//   20            the central's player state;
//   52            a file of a distribution round, once the receiver took it (whether it failed);
//   code 4        the central's host clock, which the states carry too;
//   end of login  stop.
// The player and the receiver must outlive the session.
class VideoSyncPresentRoutes : public ISeatActivity
{
public:
    VideoSyncPresentRoutes(IVideoSyncPresent &player, FileReceiveHelper &receiver)
        : m_player(player), m_receiver(receiver)
    {
    }

    void takeRoutes(SeatAgentService &session) override;
    void loginConfirmed(BasicInt64Command *hostClock) override;
    void tearDown() override;

private:
    IVideoSyncPresent &m_player;
    FileReceiveHelper &m_receiver;
};
