#pragma once

#include "net/base/WorkSignal.h"

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// The index discipline of every hand-over ring: one producer moves `write`, one consumer moves
// `read`, no lock. A slot is filled before the release store of `write` and emptied before the
// release store of `read`; each side acquires the other's index before touching a slot. A ring
// of capacity n holds at most n - 1 items.
template <typename Slot>
class SpscRing
{
public:
    SpscRing() = default;
    ~SpscRing() = default;
    SpscRing(const SpscRing &) = delete;
    SpscRing &operator=(const SpscRing &) = delete;

    void allocate(int n)
    {
        if (cells || n < 2)
            return;
        cells.reset(new Slot[static_cast<size_t>(n)]());
        cap = n;
        readIndex.store(0, std::memory_order_relaxed);
        writeIndex.store(0, std::memory_order_relaxed);
    }

    void free()
    {
        cells.reset();
        cap = 0;
        readIndex.store(0, std::memory_order_relaxed);
        writeIndex.store(0, std::memory_order_relaxed);
    }

    int capacity() const { return cap; }
    bool isAllocated() const { return cap > 0; }

    bool push(const Slot &item)
    {
        if (cap == 0)
            return false;
        const int w = writeIndex.load(std::memory_order_relaxed);
        const int r = readIndex.load(std::memory_order_acquire);
        int next;
        if (w < r) {
            if (w + 1 >= r)
                return false;
            next = w + 1;
        } else if (w < cap - 1) {
            next = w + 1;
        } else if (r > 0) {
            next = 0;
        } else {
            return false;
        }
        cells[static_cast<size_t>(w)] = item;
        writeIndex.store(next, std::memory_order_release);
        return true;
    }

    bool pop(Slot &out)
    {
        if (cap == 0)
            return false;
        const int r = readIndex.load(std::memory_order_relaxed);
        const int w = writeIndex.load(std::memory_order_acquire);
        if (r == w)
            return false;
        out = std::move(cells[static_cast<size_t>(r)]);
        cells[static_cast<size_t>(r)] = Slot();
        readIndex.store(r + 1 == cap ? 0 : r + 1, std::memory_order_release);
        return true;
    }

    // The oldest item, left where it is; the consumer's side only.
    bool peek(Slot &out) const
    {
        if (cap == 0)
            return false;
        const int r = readIndex.load(std::memory_order_relaxed);
        const int w = writeIndex.load(std::memory_order_acquire);
        if (r == w)
            return false;
        out = cells[static_cast<size_t>(r)];
        return true;
    }

    int count() const
    {
        if (cap == 0)
            return 0;
        const int w = writeIndex.load(std::memory_order_acquire);
        const int r = readIndex.load(std::memory_order_acquire);
        return w >= r ? w - r : w + cap - r;
    }

    int freeSpace() const { return cap == 0 ? 0 : cap - 1 - count(); }

    // Only while neither end runs.
    template <typename F>
    void forEachFilled(F &&f)
    {
        for (int i = 0; i < cap; ++i) {
            Slot &s = cells[static_cast<size_t>(i)];
            if (s != Slot())
                f(s);
            s = Slot();
        }
        readIndex.store(0, std::memory_order_relaxed);
        writeIndex.store(0, std::memory_order_relaxed);
    }

    int readPosition() const { return readIndex.load(std::memory_order_acquire); }
    int writePosition() const { return writeIndex.load(std::memory_order_acquire); }

private:
    std::unique_ptr<Slot[]> cells;
    int cap = 0;
    std::atomic<int> readIndex{0};
    std::atomic<int> writeIndex{0};
};

// A fixed-capacity single-producer/single-consumer queue of owned pointers. The queue owns an
// item while it is queued; clear disposes of the queued items with the deleter, or by delete.
// Every push and pop notifies the ring's signal, so a consumer with nothing to take, or a producer
// with no room, sleeps on it (WorkSignal) until the other end moved.
template <typename T>
class RingQueue
{
public:
    using Deleter = std::function<void(T *)>;

    RingQueue() = default;
    explicit RingQueue(int capacity) { allocate(capacity); }
    ~RingQueue() { release(); }
    RingQueue(const RingQueue &) = delete;
    RingQueue &operator=(const RingQueue &) = delete;

    void allocate(int capacity) { ring.allocate(capacity); }
    void setDeleter(Deleter d) { deleter = std::move(d); }

    // Producer only; false when full (the item stays with the caller).
    bool push(T *item)
    {
        if (!item || !ring.push(item))
            return false;
        signalRef->notify();
        return true;
    }

    // Consumer only; null when empty or not allocated.
    T *pop(bool *ok = nullptr)
    {
        T *item = nullptr;
        const bool got = ring.pop(item);
        if (ok)
            *ok = got;
        if (!got)
            return nullptr;
        signalRef->notify();
        return item;
    }

    // What push and pop notify: the ring's own signal, or one its owner shares among several rings
    // so that one thread can wait on all of them (null: the own one again). Only while neither
    // end runs.
    WorkSignal *signal() const { return signalRef; }
    void shareSignal(WorkSignal *shared) { signalRef = shared ? shared : &ownSignal; }

    bool hasRoom() const { return ring.freeSpace() > 0; }
    int freeSpace() const { return ring.freeSpace(); }
    int count() const { return ring.count(); }
    int capacity() const { return ring.capacity(); }
    bool isEmpty() const { return ring.count() == 0; }
    int readPosition() const { return ring.readPosition(); }
    int writePosition() const { return ring.writePosition(); }

    // Disposes of every queued item and empties the ring; not safe against a running end.
    void clear()
    {
        ring.forEachFilled([this](T *&item) {
            if (deleter)
                deleter(item);
            else
                delete item;
        });
        signalRef->notify();
    }

    void release()
    {
        clear();
        ring.free();
    }

private:
    SpscRing<T *> ring;
    Deleter deleter;
    WorkSignal ownSignal;
    WorkSignal *signalRef = &ownSignal;
};
