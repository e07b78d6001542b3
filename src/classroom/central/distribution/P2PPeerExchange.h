#pragma once

#include "classroom/central/distribution/IPeerExchange.h"

#include <memory>

class P2PFileExHandle;

// The driver's peer exchange over the real coordinator thread.
class P2PPeerExchange : public IPeerExchange
{
public:
    P2PPeerExchange();
    ~P2PPeerExchange() override;

    void addSeat(SeatPosition position, ContextChannel *context, CallbackDirect *direct) override;
    void setHost(quint32 activityNumber, quint16 compensationPort) override;
    void start() override;
    void stop() override;
    void clear() override;

private:
    std::unique_ptr<P2PFileExHandle> m_handle;
};
