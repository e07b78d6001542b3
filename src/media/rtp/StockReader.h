#pragma once

#include <QtGlobal>

#include <atomic>

// A retransmission server's lease on a packet store: the slot it reads from and the store's
// growing flag, on which it gives the lease back.
struct StockReader
{
    const std::atomic<bool> *growing = nullptr;
    std::atomic<int> slot{0};
    int id = 0;

    bool storeGrowing() const { return growing && growing->load(std::memory_order_acquire); }
};

// What the video store's read step passed.
struct FrameReadInfo
{
    int keyFrameCounter = -1;
    int frameNumber = -1;
    bool taken = false;
    int dataCount = 0;
    int k = 0;
    // Passed unshown, though all its packets may have come: lost, not whole, contested, of a
    // key-frame interval whose key frame was not shown, or a key picture of the interval shown
    // already. The pictures after it wait for a key frame.
    bool unshown = false;
};
