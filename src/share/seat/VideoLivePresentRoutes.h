#pragma once

#include "classroom/seat/ISeatActivity.h"

class IVideoLivePresent;

// The live video's commands on the seat, an activity the composition adds to the seat session
// (and the session's tests, with a recording player):
//   161           the activity starts (payload size, seat count);
//   162           the stream, or its end (0, 0);
//   103           the retransmission peer, while the player runs (else for whoever else takes the
//                 code);
//   70, kind 8    the activity of its own number ended: stop;
//   end of login  stop.
// The player must outlive the session.
class VideoLivePresentRoutes : public ISeatActivity
{
public:
    explicit VideoLivePresentRoutes(IVideoLivePresent &player) : m_player(player) {}

    void takeRoutes(SeatAgentService &session) override;
    void tearDown() override;

private:
    IVideoLivePresent &m_player;
};
