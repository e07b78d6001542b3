#pragma once

#include "net/wire/BasicCommand.h"
#include "net/base/RingQueue.h"
#include "net/link/SenderWake.h"

#include <mutex>

// Commands for one seat that must go out now or not at all: nothing is kept for a seat that is
// away. Any thread may post (the mutex makes the posters one producer); the seat's sender thread
// takes without the lock.
class CallbackDirect
{
public:
    CallbackDirect();
    virtual ~CallbackDirect();

    // false when the box is closed, or closes or stays full for DirectPostWaitMs while the post
    // waits for room; the caller then keeps (and deletes) the command.
    bool post(BasicCommand *command);
    // As post; the link number given at open, 0 when the command was not queued.
    int postLinked(BasicCommand *command);
    bool postPeer(BasicCommand *command);
    bool postReply(BasicCommand *command);

    // Sender thread (or the channel's stop once the sender has ended): peer ring first, then the
    // reply ring, then the direct ring. The caller owns what it gets.
    BasicCommand *take();

    void open(int linkNumber);
    // Deletes whatever is still queued. Only while the sender thread is stopped.
    void close();
    bool isOpen() const;
    int linkNumber() const;

    // The sender of the linked seat hangs its bell here; every queued post rings it.
    void attachWake(SenderWake *wake);
    void detachWake(SenderWake *wake);

private:
    bool postInto(RingQueue<BasicCommand> &ring, BasicCommand *command);

    mutable std::mutex m_mutex;
    SenderWakeSlot m_wake;  // under mutex
    RingQueue<BasicCommand> m_directRing;
    RingQueue<BasicCommand> m_peerRing;
    RingQueue<BasicCommand> m_replyRing;
    bool m_opened = false;
    int m_link = 0;
};
