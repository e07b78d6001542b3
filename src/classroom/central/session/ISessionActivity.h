#pragma once

#include "net/link/CommandRoutes.h"

#include <QString>

class CentralSeat_VModel;

// An activity of the central's class session (a question round, the distribution, a share or a
// watch over seats) as the session reaches it: the composition adds each to the session once
// (SeatDispatchService::addActivity), and the session drives all of them alike, in the order they
// were added, never naming one.
class ISessionActivity
{
public:
    // Registers the commands from the seats the activity takes on the session's table (the tick's,
    // GUI thread). Called once, when the activity is added.
    virtual void takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes) = 0;
    // A session began on the network card with this address (a stream's sender binds to it).
    virtual void sessionBegun(const QString &cardAddress) { Q_UNUSED(cardAddress) }
    // Every tick, after the seats' inbound rings were emptied.
    virtual void sessionTick() {}
    // Whether sessionTick must run on the tick's period now (a round that watches the seats'
    // answers). Asked after every tick and whenever the link's activity kind changes; while no
    // activity needs it the tick sleeps until a seat's command arrives.
    virtual bool needsTicks() const { return false; }
    // The session ends: what the activity runs ends with it.
    virtual void sessionEnded() = 0;

protected:
    ~ISessionActivity() = default;
};
