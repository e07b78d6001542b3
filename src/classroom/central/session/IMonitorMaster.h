#pragma once

class MonitorRequestCommand;

// The central's desktop monitoring, as the class session reaches it: the dispatch tick hands it
// every command 121 (a watched seat's retransmission server listens) and the session's end stops
// it. The module lives in the streaming library, which the session does not depend on.
class IMonitorMaster
{
public:
    virtual void toRequest(int row, int column, MonitorRequestCommand *request) = 0;
    virtual void stop() = 0;

protected:
    ~IMonitorMaster() = default;
};
