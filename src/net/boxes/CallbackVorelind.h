#pragma once

#include "net/wire/BasicCommand.h"
#include "net/wire/DistributeCommands.h"
#include "net/base/RingQueue.h"
#include "net/link/SenderWake.h"

#include <QtGlobal>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// The running activity's commands for one seat. What went out is kept (one per code where
// consecutive commands repeat a code), with the seat's own answer and its rank reply, and with
// a running distribution's stage and file attributes, so that a seat that logs in again during
// the activity is brought back to where the others are.
class CallbackVorelind
{
public:
    CallbackVorelind();
    virtual ~CallbackVorelind();

    // Takes the command. Queued online or offline (dropped when the ring is full); code 70 ends
    // the activity and, for a seat that is away, forgets everything kept for it.
    void post(BasicCommand *command);
    // Code 51: queued online; offline it replaces the kept stage.
    void postStage(DistributeStageCommand *command);
    // Code 52: queued online; offline it is kept by file id.
    void postAttribute(DistributeAttributeCommand *command);

    // Sender thread. The box keeps what it returns until the next take.
    BasicCommand *take();

    // The seat's accepted answer and its rank reply (receive step). true: the box owns the
    // command and replays it at the next login; false: the caller keeps (and deletes) it.
    // Anything of an activity whose finish was already taken or kept is refused: the receive
    // step may hand over a reply after the activity ended.
    bool cache(BasicCommand *command);

    void open();
    // Moves what is still queued into the caches. Only while the sender thread is stopped.
    void close();
    bool isOpen() const;

    // The sender of the linked seat hangs its bell here; every queued post rings it.
    void attachWake(SenderWake *wake);
    void detachWake(SenderWake *wake);

private:
    BasicCommand *takeLocked();
    void forgetActivity();
    void keepStage(std::unique_ptr<DistributeStageCommand> command);
    DistributeAttributeCommand *firstUnsentAttribute();
    // Takes a queued command into the caches; a 70 forgets the activity instead.
    void keepQueued(BasicCommand *command, bool sending);

    bool m_opened = false;
    mutable std::mutex m_mutex;
    SenderWakeSlot m_wake;  // under mutex
    RingQueue<BasicCommand> m_ring;
    std::vector<std::unique_ptr<BasicCommand>> m_replayList;
    int m_replayPos = 0;
    quint32 m_cachedNumber = 0;
    // The number of the last activity whose finish (code 70) went out or was folded in; 0: none.
    quint32 m_finishedNumber = 0;
    quint16 m_stage = 0;
    std::unique_ptr<DistributeStageCommand> m_keptStage;
    bool m_stageSent = false;
    std::map<quint32, std::unique_ptr<DistributeAttributeCommand>> m_keptAttributes;
    std::set<quint32> m_sentFiles;
    // A 70 that went out is not kept, but lives until the sender has copied it.
    std::unique_ptr<BasicCommand> m_lastFinish;
};
