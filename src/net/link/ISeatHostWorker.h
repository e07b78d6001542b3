#pragma once

#include <cstdint>

class ISeatChannel;

// What the seat channels hand to the link worker, in the channel's thread.
class ISeatHostWorker
{
public:
    // One received payload (HeadData and body, without the length prefix).
    virtual void onCommand(ISeatChannel *channel, const uint8_t *frame, int length) = 0;
    // A started channel stopped.
    virtual void onChannelClosed(ISeatChannel *channel) = 0;

protected:
    ~ISeatHostWorker() = default;
};
