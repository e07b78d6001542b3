#pragma once

#include "media/nack/NackConst.h"
#include "net/link/AdmissionPool.h"
#include "net/link/LinkClock.h"
#include "net/framing/ParseRawData.h"

#include <atomic>

class NackSharedBudget;
class QSemaphore;
class Rtp_AudioStock;
class Rtp_VideoStock;
class TransVerify;

// What every connection of one retransmission server serves from: the stream's stores, the
// semaphore it shares with the stream's sender, the frame splitter, the clock, and the pool of the
// server's connections (null: not pooled). Owned by the server, read by every channel thread.
struct NackSources
{
    Rtp_VideoStock *video = nullptr;
    Rtp_AudioStock *audio = nullptr; // none for a silent stream
    QSemaphore *semaphore = nullptr;
    const TransVerify *verifier = nullptr;
    ParseRawData framer;
    LinkClock clock;
    AdmissionPool *pool = nullptr;
    // What the connections of peers the pool does not prefer are sent, together (null: each only
    // its own budget). Every connection's own budget has this floor (NackConst's unless a test whose
    // short stream lies under it sets a smaller one).
    NackSharedBudget *othersBudget = nullptr;
    qint64 replyFloor = NackConst::ReplyRateFloor;
    // How long a serving connection waits for its peer before it looks again, and how long one out
    // of budget waits (NackConst's unless a test or a fuzzer that steps its own clock waits less).
    int idleWaitMs = NackConst::IdleWaitMs;
    int budgetWaitMs = NackConst::BudgetWaitMs;
    // The longest a channel sleeps between two checks: none with the process's clock, whose
    // deadlines the channel waits for; a clock a test steps moves without waking anyone.
    int recheckMs = 0;
    // Where the server counts the bytes of all its connections: requests read, replies written
    // (null: not counted).
    std::atomic<qint64> *requestBytes = nullptr;
    std::atomic<qint64> *replyBytes = nullptr;
};
