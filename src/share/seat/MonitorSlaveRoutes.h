#pragma once

#include "classroom/seat/ISeatActivity.h"

class IMonitorSlave;
class MonitorStateCommand;

// The desktop monitor's commands on the seat, an activity the composition adds to the seat
// session (and the session's tests, with a recording sender):
//   21            the teacher's watch: state 0 starts the sender (the reports pause, the teacher's
//                 keyboard and mouse may reach the seat for this run only), a negative state stops
//                 it (the reports resume, the remote input ends); state 1, a watched seat's stream
//                 passed on to this seat, pauses the reports;
//   122           launch the stream towards the central's retransmission server;
//   104           a key frame, while the sender runs (else for whoever else takes the code);
//   login         the sender binds to the link's local address;
//   end of login  stop.
// The session's `monitored` follows the sender. The sender must outlive the session.
class MonitorSlaveRoutes : public ISeatActivity
{
public:
    explicit MonitorSlaveRoutes(IMonitorSlave &monitor) : m_monitor(monitor) {}

    void takeRoutes(SeatAgentService &session) override;
    void loggedIn(const QString &localAddress) override;
    void tearDown() override;

private:
    void onState(MonitorStateCommand *state);

    IMonitorSlave &m_monitor;
    SeatAgentService *m_session = nullptr;
};
