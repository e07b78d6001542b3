#pragma once

#include <QString>

#include <atomic>
#include <deque>
#include <mutex>

// The connections of the link server that wait for their login to be admitted, bounded per
// source address and in total. When a bound is reached the oldest waiting connection (of that
// address, or of all) is told to close: a real seat logs in at once after connecting, so idle or
// slow connections are the old ones, and they can never keep a real seat out. Safe from any thread.
class AdmissionPool
{
public:
    AdmissionPool(int total = 0, int perAddress = 0);

    // Bounds of 0 or less mean no bound.
    void setLimits(int total, int perAddress);

    // A new connection from `address`; `evict` is set when the pool pushes it out later.
    void enter(int id, const QString &address, std::atomic<bool> *evict);
    // Admitted or closed: no longer waiting (nothing when it was pushed out already).
    void leave(int id);

    int count() const;
    int countOf(const QString &address) const;

private:
    struct Waiting
    {
        int id = 0;
        QString address;
        std::atomic<bool> *evict = nullptr;
    };

    void evictOldest(const QString *address);

    mutable std::mutex m_mutex;  // guards m_waiting and the bounds
    int m_total = 0;
    int m_perAddress = 0;
    std::deque<Waiting> m_waiting;  // oldest first
};
