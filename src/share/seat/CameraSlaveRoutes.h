#pragma once

#include "classroom/seat/ISeatActivity.h"

class CameraStateCommand;
class ICameraSlave;

// The camera monitor's commands on the seat, an activity the composition adds to the seat
// session (and the session's tests, with a recording sender):
//   171, 174      the teacher asks for the seat's cameras; the turn to report them is granted;
//   172           a state above 0 opens and streams a camera (the reports pause), a negative one
//                 stops it (the reports resume); state 0, a watched seat's camera passed on to
//                 this seat, pauses the reports;
//   177           launch the stream towards the central's retransmission server;
//   178, 179      the focus area and its end;
//   104           a key frame, while the sender runs (else for whoever else takes the code);
//   login         the sender binds to the link's local address;
//   end of login  stop.
// The sender must outlive the session.
class CameraSlaveRoutes : public ISeatActivity
{
public:
    explicit CameraSlaveRoutes(ICameraSlave &camera) : m_camera(camera) {}

    void takeRoutes(SeatAgentService &session) override;
    void loggedIn(const QString &localAddress) override;
    void tearDown() override;

private:
    void onState(CameraStateCommand *state);

    ICameraSlave &m_camera;
    SeatAgentService *m_session = nullptr;
};
