#pragma once

class ISharePresent;
class SeatAgentService;

// The seat's share commands, registered on the session's table of routes where the program is
// put together (and by the session's tests, with a recording presenter):
//   72            start presenting the central's stream, the screen and power reports pause;
//   103           the retransmission peer, for the presenter while it runs, else the session's own;
//   70, kind 6    the share ended: stop, the reports resume;
//   21, 172       a watched seat's stream passed on (state 1 of 21, state 0 of 172) starts the
//                 presenter anew, a state that ends the stream stops it; the session then does
//                 its own part of the state (monitor or camera, reports, remote input);
//   end of login  stop.
// presenter must outlive the session.
struct SharePresentRoutes
{
    static void registerOn(SeatAgentService &agent, ISharePresent &presenter);
};
