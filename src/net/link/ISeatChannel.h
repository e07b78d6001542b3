#pragma once

#include "net/boxes/SeatBoxes.h"
#include "net/wire/SeatPosition.h"

#include <QString>

class BasicCommand;
class FlushGate;
class ISeatClocker;

// One accepted seat connection as the link worker's receive step sees it. Every operation runs
// in the connection's own thread.
class ISeatChannel
{
public:
    // Admitted: begins the sender with the seat's backlog (at most as many at once as the gate
    // has tokens) and handles every code from now on.
    virtual void start(FlushGate *flushLimit, ISeatClocker *clock) = 0;
    virtual void stop() = 0;
    virtual bool isStarted() const = 0;
    // Writes the command's encoded block at once; false when the link broke on the write.
    virtual bool sendNow(BasicCommand *command) = 0;
    virtual int channelId() const = 0;
    virtual QString peerAddress() const = 0;
    virtual quint16 peerPort() const = 0;
    virtual QString localAddress() const = 0;

    // The admission gives the channel its seat; the link number counts the admissions.
    virtual void attachSeat(const SeatBoxes &boxes, SeatPosition position) = 0;
    virtual const SeatBoxes &seat() const = 0;
    virtual SeatPosition position() const = 0;
    virtual int linkNumber() const = 0;
    // A login on this connection is being judged (true) or has been judged (false): meanwhile
    // the connection keeps its place among those waiting for admission, so newcomers push out
    // others instead.
    virtual void setJudging(bool judging) = 0;
    // Ends the link at the next health check (a refused login).
    virtual void closeLink() = 0;
    // True once the connection is being shut down: loops that wait for room must give up.
    virtual bool isClosing() const = 0;
    // The receive step could not read a frame. A connection that sends little else is not a
    // seat: its link ends.
    virtual void noteMalformed() = 0;

protected:
    ~ISeatChannel() = default;
};
