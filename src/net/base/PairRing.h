#pragma once

#include "net/base/RingQueue.h"

#include <QtGlobal>

#include <utility>

// A single-producer/single-consumer ring of value pairs (progress notes of a file distribution).
class PairRing
{
public:
    explicit PairRing(int capacity = 200) { ring.allocate(capacity); }

    bool push(qint32 a, qint32 b) { return ring.push(Slot(a, b)); }
    bool pop(std::pair<qint32, qint32> &out)
    {
        Slot s;
        if (!ring.pop(s))
            return false;
        out = {s.a, s.b};
        return true;
    }
    int freeSpace() const { return ring.freeSpace(); }
    int count() const { return ring.count(); }
    int capacity() const { return ring.capacity(); }
    void clear()
    {
        ring.forEachFilled([](Slot &) {});
    }

private:
    struct Slot
    {
        Slot() = default;
        Slot(qint32 x, qint32 y) : a(x), b(y), filled(true) {}
        bool operator!=(const Slot &o) const { return a != o.a || b != o.b || filled != o.filled; }
        qint32 a = 0;
        qint32 b = 0;
        bool filled = false;
    };
    SpscRing<Slot> ring;
};
