#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

class CallbackDirect;
class ContextChannel;

// The central's peer choice in the compensation phase of a distribution round. A seat that still
// misses pieces of a file asks for peers (code 55); the coordinator answers with a plan: a short
// list of seats that hold what the asker lacks, as the seats' reports of the multicast passes
// (code 54) tell, each one chosen for the pieces the ones before it leave missing, and the
// central's own compensation service last. Every name is one code 56, in the plan's order; the
// seat fetches from the first, continues with the next for what is still missing, and asks again
// only when the list is spent. The central thus serves only what no listed seat delivered.
//
// Seats that hold the whole file (their code 57 says so) count as holding every piece. A seat
// peer is listed only for seats that reached the central over the central address it reached it
// over, and in at most ten plans at a time; a seat whose reports give it nothing to fetch from a
// peer gets the central alone, which serves at most ten such seats at a time (the others wait
// until a seat completes). A seat that asks again was failed by its whole list: its next plan
// leaves out the seats it has tried. A seat that leaves is taken out of every plan, and the seats
// that listed it are given a new plan at once.
//
// Everything is learnt from the seats' link contexts (their report rings: -identity a request,
// +identity a completion, 0 a departure; their piece bitmaps and counts). addSeat/setHost/clear
// only while stopped; while running the coordinator's thread alone touches its maps.
class P2PFileExHandle
{
public:
    static constexpr int MaxServed = 10;
    // Seat peers in one plan, before the central.
    static constexpr int MaxListed = 3;

    // A seat position: the row in the low byte, the column in the high byte; 0 is the central.
    static quint16 seatKey(int row, int column) { return quint16((row & 0xFF) | ((column & 0xFF) << 8)); }
    static int rowOf(quint16 seat) { return seat & 0xFF; }
    static int columnOf(quint16 seat) { return seat >> 8; }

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

    // Only while stopped. The peers of the seat's current plan in order (0, the central, last);
    // empty when it has none.
    std::vector<quint16> planOf(quint32 identity, quint16 seat) const;
    bool isWaiting(quint32 identity, quint16 seat) const;
    bool isProvider(quint32 identity, quint16 seat) const;
    // The plans a seat peer is listed in (for 0: the plans that name the central alone).
    int load(quint32 identity, quint16 peer) const;

private:
    struct Seat
    {
        ContextChannel *context = nullptr;
        CallbackDirect *direct = nullptr;
    };
    struct Plan
    {
        std::vector<quint16> peers;  // the central (0) last
    };
    struct File
    {
        std::set<quint16> complete;
        std::set<quint16> waiting;
        std::map<quint16, Plan> plans;
        // Seat peers listed in a seat's plans that it spent; left out of its next plans.
        std::map<quint16, std::set<quint16>> tried;
        std::map<quint16, int> load;
    };
    // What the seats hold of one file while it is planned.
    struct Stock
    {
        quint32 identity = 0;
        int pieces = 0;
        std::map<quint16, QByteArray> held;
        const QByteArray &of(quint16 seat, const ContextChannel *context);
    };

    void run();
    bool sweep();
    void handle(quint16 seat, qint32 value, qint32 kind);
    void request(quint16 seat, quint32 identity);
    void complete(quint16 seat, quint32 identity);
    void depart(quint16 seat);
    // Forgets the seat's plan and what it counted for its peers.
    void release(File &file, quint16 seat);
    void plan(quint32 identity);
    // Plans one seat; false when it has to wait (no seat peer and the central full).
    bool planSeat(quint32 identity, File &file, quint16 seat, Stock &stock);
    void sendPeer(quint16 seat, quint32 identity, quint16 peer);
    bool linked(quint16 seat) const;

    quint32 m_activity = 0;
    quint16 m_centralPort = 0;
    std::map<quint16, Seat> m_seats;

    std::atomic_bool m_running{false};
    std::thread m_thread;

    // The coordinator thread's alone while it runs; the owner's while it is stopped.
    std::map<quint32, File> m_files;
};
