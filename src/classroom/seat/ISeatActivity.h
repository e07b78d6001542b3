#pragma once

#include <QString>

class BasicInt64Command;
class SeatAgentService;

// An activity of the seat's session (an answering module, the received files, a request, a stream
// the seat shows or sends) as the session reaches it: the composition adds each to the session
// once (SeatAgentService::addActivity), and the session drives all of them alike, in the order they
// were added, never naming one.
class ISeatActivity
{
public:
    // Registers the commands from the central the activity takes on the session's table
    // (SeatAgentService::routes; a code two activities take is chained with `ahead`) and what it
    // does when the central finishes an activity of its kind (SeatAgentService::onActivityFinished).
    // Called once, when the activity is added.
    virtual void takeRoutes(SeatAgentService &session) = 0;
    // The first login since the student began it: the seat's address on the control link.
    virtual void loggedIn(const QString &localAddress) { Q_UNUSED(localAddress) }
    // The central confirmed the login (code 4, with its host clock): all it had kept for the seat
    // has arrived.
    virtual void loginConfirmed(BasicInt64Command *hostClock) { Q_UNUSED(hostClock) }
    // The login ended (logged out by the teacher, or the link lost): what runs ends.
    virtual void tearDown() {}

protected:
    ~ISeatActivity() = default;
};
