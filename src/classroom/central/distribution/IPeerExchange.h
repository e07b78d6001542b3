#pragma once

#include "net/wire/SeatPosition.h"

#include <QtGlobal>

class CallbackDirect;
class ContextChannel;

// The peer exchange of a round's compensation phase: it learns the seats' needs from their link
// contexts and names each asking seat a peer (command 56) on its direct queue. Registered and
// started when a round begins, stopped and cleared when it ends.
class IPeerExchange
{
public:
    virtual ~IPeerExchange() = default;

    virtual void addSeat(SeatPosition position, ContextChannel *context, CallbackDirect *direct) = 0;
    virtual void setHost(quint32 activityNumber, quint16 compensationPort) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void clear() = 0;
};
