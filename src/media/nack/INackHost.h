#pragma once

// The retransmission server as its owner holds it.
class INackHost
{
public:
    virtual ~INackHost() = default;
};
