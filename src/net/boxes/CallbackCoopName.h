#pragma once

#include "net/wire/ActivityCommands.h"
#include "net/base/RingQueue.h"
#include "net/link/SenderWake.h"
#include "net/wire/SeatPosition.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Seat names (code 181) for one seat: the names of every position, the teacher's and the
// team's. The newest name of each position is kept; at each login the seat gets the names
// changed since the seat-chart revision it holds. A post never waits: a full ring or a seat
// that is away coalesces to the newest name per position.
class CallbackCoopName
{
public:
    CallbackCoopName();
    virtual ~CallbackCoopName();

    // Takes the command in every case. true when it was queued for the linked seat; false when
    // the seat is away and the name waits for its next login.
    bool post(CoopNameCommand *command);

    // Sender thread. The box keeps what it returns.
    BasicCommand *take();

    // At admission: the revision of the seat chart the seat holds (0: none the central knows).
    void open(int revision);
    // Keeps the newest name of each position still queued. Only while the sender thread is
    // stopped.
    void close();
    bool isOpen() const;
    int revision() const;

    // The sender of the linked seat hangs its bell here; every queued post rings it.
    void attachWake(SenderWake *wake);
    void detachWake(SenderWake *wake);

private:
    void keep(CoopNameCommand *command);

    int m_seatRevision = 0;
    bool m_opened = false;
    mutable std::mutex m_mutex;
    SenderWakeSlot m_wake;  // under mutex
    RingQueue<CoopNameCommand> m_ring;
    std::map<quint16, std::unique_ptr<CoopNameCommand>> m_keptNames;
    std::vector<CoopNameCommand *> m_replayNames;
    // Posts that found the ring full; always newer than anything in the ring.
    std::map<quint16, std::unique_ptr<CoopNameCommand>> m_overflow;
};
