#pragma once

#include "net/wire/BasicCommand.h"
#include "net/base/RingQueue.h"
#include "net/link/SenderWake.h"

#include <memory>
#include <mutex>
#include <vector>

// The sign-in of one seat: the start of the running round (code 191) and the seat's own
// accepted reply (193), replayed in that order at each login while the round runs. Each new
// start begins a new round for the seat; its stop (194) comes through here too, after the start,
// and ends what is replayed.
class CallbackSignIn
{
public:
    CallbackSignIn();
    virtual ~CallbackSignIn();

    // Takes the command. Online it is queued (dropped when the ring is full); offline a start
    // becomes the kept start, and any other command ends what was kept.
    void post(BasicCommand *command);

    // Sender thread. The box keeps what it returns until the next take.
    BasicCommand *take();

    // The seat's accepted reply (receive step, already sent). true: the box owns it and replays
    // it after the start; false: the caller keeps (and deletes) it.
    bool setReply(BasicIntCommand *reply);

    // At admission: the kept start and reply are replayed on the new link.
    void open();
    // Only while the sender thread is stopped.
    void close();
    bool isOpen() const;

    // The sender of the linked seat hangs its bell here; every queued post rings it.
    void attachWake(SenderWake *wake);
    void detachWake(SenderWake *wake);

private:
    void keepPopped(BasicCommand *command);

    bool m_opened = false;
    mutable std::mutex m_mutex;
    SenderWakeSlot m_wake;  // under mutex
    RingQueue<BasicCommand> m_ring;
    std::unique_ptr<BasicCommand> m_keptStart;
    std::unique_ptr<BasicIntCommand> m_keptReply;
    int m_replayStep = 0;
    // Objects the sender may still be copying when another thread replaces them; freed at the
    // next take, when the copy is done.
    std::vector<std::unique_ptr<BasicCommand>> m_retired;
};
