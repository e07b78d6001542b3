#pragma once

#include "net/link/CommandRoutes.h"

#include <QtGlobal>

// What the seat link asks of the seat session service.
class ISeatAgent
{
public:
    virtual ~ISeatAgent() = default;

    // GUI thread: refreshes the link worker's port and key material from the active host and
    // returns the port (0 when no host is known).
    virtual int refreshSeatKey() = 0;
    // Link thread: the seat's port for missing file pieces, 0 until its receiver is up.
    virtual quint16 fileReceivePort() = 0;
    // Link thread: false while the received-files list is still being loaded.
    virtual bool ready() = 0;
    // Link thread: the codes the seat tick routes. The link passes the central's command on to
    // the tick when this table routes its code, so the table is filled before the login begins.
    virtual const RoutedCodes &tickRoutes() const = 0;
};
