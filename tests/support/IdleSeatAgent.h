#pragma once

#include "net/link/ISeatAgent.h"

// Keeps a seat link from ever connecting: the test takes what the seat sends from the link's
// outbox, as the link's sender thread would.
class IdleSeatAgent : public ISeatAgent
{
public:
    int refreshSeatKey() override { return 0; }
    quint16 fileReceivePort() override { return 0; }
    bool ready() override { return false; }
    const RoutedCodes &tickRoutes() const override { return m_routes; }

private:
    CommandRoutes<> m_routes;
};
