#pragma once

#include "RouteWalk.h"

#include "net/link/CommandRoutes.h"
#include "net/link/ISeatAgent.h"
#include "net/link/SeatLinkWorker.h"

// A seat session whose received-files list is loaded and whose file receiver listens: the link
// connects and logs in as soon as it begins. Its tick routes every code the program's seat tick
// routes, to handlers that do nothing (the test takes the events from the link).
class ReadySeatAgent : public ISeatAgent
{
public:
    ReadySeatAgent()
    {
        for (quint32 code = 0; code <= WireConst::MaxCommandCode; ++code) {
            if (ProtocolCodes::seatReads(code) && !SeatLinkWorker::servesItself(code))
                m_routes.on<BasicCommand>(code, [](BasicCommand *) {});
        }
    }
    int refreshSeatKey() override { return 0; }
    quint16 fileReceivePort() override { return 26900; }
    bool ready() override { return true; }
    const RoutedCodes &tickRoutes() const override { return m_routes; }

private:
    CommandRoutes<> m_routes;
};
