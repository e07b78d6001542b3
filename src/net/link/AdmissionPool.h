#pragma once

#include "net/link/LinkClock.h"

#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

// The connections of one listening service, bounded per source address and in total. When a
// bound is reached a newcomer takes the place of the connection that has been idle longest (of
// that address, or of all): its `evict` flag is set and its own thread closes it. A connection
// that is serving a request is never pushed out; when every connection in the way serves, the
// newcomer is refused. Keep-alives are no activity: only what a connection asked for is.
//
// Addresses the owner prefers (the linked seats' addresses of a session) come first: a newcomer
// from another address may only push out connections of other addresses, so those are served
// only while room is left. Without a preference every address counts alike.
//
// The control link keeps its not yet admitted connections here (admitted ones leave the pool),
// from their lobby to their channel thread; the file host, the compensation services and the
// retransmission server keep all of theirs. Safe from any thread.
class AdmissionPool
{
public:
    using Preferred = std::function<bool(const QString &address)>;
    // Called when the pool pushes a connection out, under the pool's lock: it must be safe from
    // any thread and must not call back into the pool.
    using Wake = std::function<void()>;

    AdmissionPool(int total = 0, int perAddress = 0);

    // Bounds of 0 or less mean no bound.
    void setLimits(int total, int perAddress);
    // Asked for the newcomer and the connections in its way, under the pool's lock: it must be
    // safe from any thread and must not call back into the pool. Without a preference every
    // address counts as preferred.
    void setPreferred(Preferred preferred);
    // The idle times' clock (the process's monotonic clock unless a test sets its own).
    void setClock(LinkClock clock);

    // A new connection from `address`; `evict` is set when the pool pushes it out later. false:
    // no room, since every connection it could replace is serving; the caller closes it (it is
    // not kept).
    bool enter(int id, const QString &address, std::atomic<bool> *evict);
    // Closed (or admitted, for the control link): no longer kept (nothing when it was pushed
    // out already).
    void leave(int id);
    // A kept connection changes hands, keeping its place: from now on it is pushed out through
    // `evict` (null: only dropped) and `wake`. false when it is no longer kept (it was pushed out
    // meanwhile, or left).
    bool handOver(int id, std::atomic<bool> *evict, Wake wake = Wake());
    // A connection starts or stops serving a request; both count as activity. false when the
    // connection was pushed out already (it must not start serving then).
    bool setServing(int id, bool serving);
    // Activity of a connection (a request arrived): it is no longer the idlest.
    void touch(int id);

    int count() const;
    int countOf(const QString &address) const;
    // Whether the owner prefers connections from `address` (every address without a preference).
    bool prefers(const QString &address) const;
    // The peer address of an accepted socket as the pool keys it (IPv4 in dotted form, also for
    // an IPv4-mapped IPv6 peer); empty when the descriptor has no peer.
    static QString peerAddressOf(qintptr descriptor);
    // A preference for the one peer a service knows to be legitimate (a seat's services: the
    // central its link reaches), in any form the pool's keys take; none for a text that is no
    // address, so that every peer is another then.
    static Preferred only(const QString &address);
    // Closes an accepted socket that found no room (or came while the service closes); the first
    // refusal and every hundredth are logged, after `what`, with the count so far.
    void turnAway(qintptr descriptor, const char *what) const;
    // Connections pushed out and newcomers refused since the pool was made.
    quint64 evictedCount() const;
    quint64 refusedCount() const;

private:
    struct Entry
    {
        int id = 0;
        QString address;
        std::atomic<bool> *evict = nullptr;
        Wake wake;
        bool serving = false;
        qint64 lastActive = 0;
    };
    using Entries = std::deque<Entry>;

    qint64 now() const;
    Entries::iterator find(int id);
    // The idlest entry that is not serving among those `eligible` accepts; end() when none.
    template <typename Eligible>
    Entries::iterator idlest(Eligible eligible);
    void evict(Entries::iterator it);

    mutable std::mutex m_mutex;  // guards every field below
    int m_total = 0;
    int m_perAddress = 0;
    Preferred m_preferred;
    LinkClock m_clock;
    Entries m_entries;  // oldest first
    quint64 m_evicted = 0;
    quint64 m_refused = 0;
};
