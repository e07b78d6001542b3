#pragma once

#include <cstdint>

// The receive step of the seat's link: one whole frame (HeadData and body, without its length).
class ISeatLinkWorker
{
public:
    virtual ~ISeatLinkWorker() = default;
    virtual void onCommand(const uint8_t *frame, int length) = 0;
};
