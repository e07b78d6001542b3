#pragma once

#include <QtGlobal>

#include <functional>

// A stream end's packet store as the receive driver and the players see it.
class IRtpStock
{
public:
    // Frames (video) or packets (audio) stored and not yet passed by the read cursor.
    virtual int pendingCount() const = 0;
    // True once the first packet was written.
    virtual bool hasData() const = 0;
    virtual ~IRtpStock() = default;
};

// Milliseconds of a monotonic clock; the stores take one so that tests can step time.
using RtpStockClock = std::function<qint64()>;
