#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

class CallbackDirect;
class ContextChannel;

// The central's peer choice in the compensation phase of a distribution round. Seats that still
// miss pieces of a file ask for a peer (code 55); the coordinator names one with code 56: a seat
// that holds the whole file (a provider), the central's own compensation service, or, when those
// are busy, a seat that is itself being served (a relay). A peer serves at most ten seats per
// file, a seat peer only seats that reached the central over the same central address, and the
// central only while it serves no more seats than the busiest seat provider (or when there is
// none). A seat that leaves sends the seats it served, and theirs, back to waiting.
//
// Everything is learnt from the seats' link contexts (their report rings: -identity a request,
// +identity a completion, 0 a departure). addSeat/setHost/clear only while stopped; while running
// the coordinator's thread alone touches its maps.
class P2PFileExHandle
{
public:
    static constexpr int MaxServed = 10;

    // A seat position: the row in the low byte, the column in the high byte; 0 is the central.
    static quint16 seatKey(int row, int column) { return quint16((row & 0xFF) | ((column & 0xFF) << 8)); }
    static int rowOf(quint16 seat) { return seat & 0xFF; }
    static int columnOf(quint16 seat) { return seat >> 8; }

    // One peer relation of one file: a provider has no peer; a relay has one and serves others.
    struct Entry
    {
        quint16 seat = 0;
        Entry *peer = nullptr;
        std::map<quint16, Entry *> served;
    };

    P2PFileExHandle() = default;
    ~P2PFileExHandle();

    P2PFileExHandle(const P2PFileExHandle &) = delete;
    P2PFileExHandle &operator=(const P2PFileExHandle &) = delete;

    // false while running, for seat 0 (the central's own key), without a context, or when the
    // seat is registered already.
    bool addSeat(quint16 seat, ContextChannel *context, CallbackDirect *direct);
    bool setHost(quint32 activityNumber, quint16 centralPort);
    // Needs at least one seat.
    bool start();
    void stop();
    bool clear();
    bool isRunning() const { return m_running.load(); }

    // One sweep of the seats' report rings and, when it handled a value, the planning of every
    // file with waiting seats. True when it handled something. Tests step a stopped coordinator.
    bool pass();

    // Only while stopped.
    const Entry *entry(quint32 identity, quint16 seat) const;
    bool isWaiting(quint32 identity, quint16 seat) const;
    bool isProvider(quint32 identity, quint16 seat) const;

private:
    struct Seat
    {
        ContextChannel *context = nullptr;
        CallbackDirect *direct = nullptr;
    };
    using Entries = std::map<quint16, std::unique_ptr<Entry>>;

    void run();
    bool sweep();
    void handle(quint16 seat, qint32 value, qint32 kind);
    void request(quint16 seat, quint32 identity);
    void complete(quint16 seat, quint32 identity);
    void depart(quint16 seat);
    // Removes the entry of `seat` from its peer (or the providers) and from the file's entries;
    // every seat it served, and the seats those served, go back to waiting without an entry.
    void dropEntry(quint32 identity, quint16 seat);
    void plan(quint32 identity);
    Entry *centralEntry(quint32 identity);
    // Gives P the first fitting candidate; false when P is full or no candidate fits.
    bool serve(quint32 identity, Entry *peer, std::vector<quint16> &candidates);
    void sendPeer(quint16 seat, quint32 identity, const Entry *peer);
    Entry *findEntry(quint32 identity, quint16 seat) const;
    bool linked(quint16 seat) const;

    quint32 m_activity = 0;
    quint16 m_centralPort = 0;
    std::map<quint16, Seat> m_seats;

    std::atomic_bool m_running{false};
    std::thread m_thread;

    // The coordinator thread's alone while it runs; the owner's while it is stopped.
    std::map<quint32, std::map<quint16, Entry *>> m_providers;
    std::map<quint32, Entries> m_entries;
    std::map<quint32, std::set<quint16>> m_waiting;
};
