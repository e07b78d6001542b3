#pragma once

#include "net/wire/BasicCommand.h"
#include "net/base/RingQueue.h"
#include "net/link/SenderWake.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

// The seat's standing states (black screen, allow exit, ...): one command per code is what
// counts, so bursts are coalesced to the newest value of each code, and the newest of every code
// is sent once at each login.
class CallbackState
{
public:
    CallbackState();
    virtual ~CallbackState();

    // Takes the command. Online it is queued; when the ring is full it waits beside the ring,
    // newest per code, and follows the queued ones. Offline it is kept as the newest of its code.
    void post(BasicCommand *command);

    // Sender thread. The box keeps what it returns until the next take.
    BasicCommand *take();

    void open();
    // Only while the sender thread is stopped.
    void close();
    bool isOpen() const;

    // The sender of the linked seat hangs its bell here; every queued post rings it.
    void attachWake(SenderWake *wake);
    void detachWake(SenderWake *wake);

private:
    void keep(BasicCommand *command);
    BasicCommand *nextUnsent();

    bool m_opened = false;
    mutable std::mutex m_mutex;
    SenderWakeSlot m_wake;  // under mutex
    RingQueue<BasicCommand> m_ring;
    std::map<quint32, std::unique_ptr<BasicCommand>> m_kept;
    std::set<quint32> m_sentCodes;
    // Posts that found the ring full; always newer than anything in the ring.
    std::map<quint32, std::unique_ptr<BasicCommand>> m_overflow;
};
