#pragma once

// The thread of one retransmission connection as the server holds it.
class INackChannelWorker
{
public:
    virtual ~INackChannelWorker() = default;
};
