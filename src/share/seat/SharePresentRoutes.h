#pragma once

#include "classroom/seat/ISeatActivity.h"

class ISharePresent;

// The seat's share commands, an activity the composition adds to the seat session (and the
// session's tests, with a recording presenter):
//   72            start presenting the central's stream, the screen and power reports pause;
//   103           the retransmission peer, for the presenter while it runs, else for whoever else
//                 takes the code (the live video);
//   70, kind 6    the share ended: stop, the reports resume;
//   21, 172       a watched seat's stream passed on (state 1 of 21, state 0 of 172) starts the
//                 presenter anew, a state that ends the stream stops it; then the monitor's or the
//                 camera's part of the state runs (MonitorSlaveRoutes, CameraSlaveRoutes);
//   end of login  stop.
// The presenter must outlive the session.
class SharePresentRoutes : public ISeatActivity
{
public:
    explicit SharePresentRoutes(ISharePresent &presenter) : m_share(presenter) {}

    void takeRoutes(SeatAgentService &session) override;
    void tearDown() override;

private:
    ISharePresent &m_share;
};
