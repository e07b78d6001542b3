#pragma once

#include "media/nack/NackReplyBudget.h"

#include <QtGlobal>

#include <mutex>

// What the connections of peers the server does not prefer (at the central those of no linked
// seat, at a seat's own sender all but its central's) are sent, all of them together: one
// connection's budget, shared. Each connection keeps its own budget besides, so a linked receiver
// is never held by others, and more connections from more addresses of one host buy no more
// replies than one. Safe from any connection's thread.
class NackSharedBudget
{
public:
    NackSharedBudget(int multiple, qint64 floorBytesPerSecond, int burstMs, int rateWindowMs);

    // As NackReplyBudget::update, on the server's clock (not a connection's own).
    void update(qint64 now, qint64 streamBytes);
    // Takes `bytes`; false, taking nothing, when the budget is short of them.
    bool spend(int bytes);
    qint64 available() const;

private:
    mutable std::mutex m_mutex; // guards m_budget
    NackReplyBudget m_budget;
};
