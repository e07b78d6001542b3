#pragma once

#include "media/rtp/IRtpStock.h"
#include "net/base/RingQueue.h"
#include "net/base/WorkSignal.h"
#include "net/udp/RtpStatistics.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>

class CallbackDirect;
class ContextChannel;
class DispatchCounter;
class RtpNackLinkWorker;
class RtpReportCommand;

// The central's relay planner of one stream: from the receivers' reports it ranks them by the
// share of packets they receive, lets the ten best repair from the stream's sender and hangs the
// others below those that reach the central through the same address of the central (at most ten
// below each), and tells every seat its retransmission peer (code 103). Key-frame wishes of the
// receivers are merged into one request (code 104) to a sending seat. The owner configures it only
// while its thread is stopped. A seat that another planner takes over (it was switched to another
// stream) leaves this plan by itself.
class P2pRtpExHandle
{
public:
    static constexpr int MaxDirect = 10;
    static constexpr int MaxChildren = 10;
    static constexpr int ReplanPoints = 3;
    static constexpr int RootReportRing = 100;
    static constexpr qint64 WishQuietMs = 1000;
    static constexpr qint64 WishLatestMs = 3000;

    enum State { Candidate = -1, Displaced = 0, Placed = 1 };

    struct Entry
    {
        quint16 key = 0;
        ContextChannel *channel = nullptr;
        CallbackDirect *direct = nullptr;
        RtpStatistics *statistics = nullptr;
        Entry *parent = nullptr;
        std::map<quint16, Entry *> children;
        int state = Candidate;
    };

    // The budget bounds how many seats fetch from the central's own relay; it is shared by the
    // session's planners and outlives them.
    explicit P2pRtpExHandle(DispatchCounter *budget, RtpStockClock clock = {});
    ~P2pRtpExHandle();

    P2pRtpExHandle(const P2pRtpExHandle &) = delete;
    P2pRtpExHandle &operator=(const P2pRtpExHandle &) = delete;

    // Every change is refused (false) while the planning thread runs.
    bool reset(quint32 activityNumber, ContextChannel *senderChannel, CallbackDirect *senderDirect,
               quint16 senderPort);
    bool setUpstream(RtpNackLinkWorker *link, quint16 port);
    bool hasUpstream() const { return m_upstream != nullptr; }
    bool addSeat(quint16 key, ContextChannel *channel, CallbackDirect *direct);
    bool removeSeat(quint16 key);
    bool clearUpstream();
    int seatCount() const { return int(m_entries.size()) - (m_entries.count(0) ? 1 : 0); }

    bool start();
    void stop();
    bool isRunning() const { return m_running.load(); }
    // The longest the planning thread sleeps when no key-frame wish is pending; every report,
    // closed seat link and stop ends the sleep earlier. Before start (tests set it long).
    void setIdleBound(std::chrono::milliseconds bound) { m_idleBound = bound; }

    // The central's own receive reports of this stream (its view is the one producer).
    RingQueue<RtpReportCommand> &rootReports() { return m_rootReports; }

    // One pass of the planning thread: reports, key-frame wishes, and a plan when one is due.
    // True when it planned. Tests call it on a stopped planner to step it on their clock.
    bool pass();

    // For reports and tests.
    const Entry *entry(quint16 key) const;
    QVector<quint16> directKeys() const;
    bool isCandidate(quint16 key) const { return m_candidates.count(key) > 0; }
    int plans() const { return m_plans; }

private:
    qint64 now() const;
    bool drop(quint16 key, bool endExchange);
    void takeSeatReports(Entry *entry);
    void takeRootReports();
    void useReport(Entry *entry, RtpReportCommand &report, bool wishCounts);
    void noteWish();
    void sendKeyFrameRequest();
    void plan();
    bool displace(Entry *entry, bool leaving);
    void detach(Entry *entry);
    void giveBack(const Entry *relay, int units);
    void tellPeer(Entry *entry, const QString &address, quint16 port);
    void tellSender(Entry *entry);
    void tellNone(Entry *entry);
    Entry *root() const;
    void run();
    // Until the pending key-frame wish is due, at most the idle bound.
    std::chrono::milliseconds idleWait() const;

    DispatchCounter *m_budget;
    RtpStockClock m_clock;
    std::chrono::milliseconds m_idleBound{1000};
    // Notified by the root's report ring, the seats' report queues and stop; declared before the
    // ring, which notifies it until it is gone.
    WorkSignal m_wake;
    RingQueue<RtpReportCommand> m_rootReports;
    RtpStatistics m_rootStatistics;

    quint32 m_activity = 0;
    ContextChannel *m_senderChannel = nullptr;
    CallbackDirect *m_senderDirect = nullptr;
    quint16 m_senderPort = 0;
    RtpNackLinkWorker *m_upstream = nullptr;
    quint16 m_upstreamPort = 0;

    std::atomic<bool> m_running{false};
    std::thread m_thread;

    // The planning thread's alone while it runs; the owner's while it is stopped.
    std::map<quint16, std::unique_ptr<Entry>> m_entries;
    std::map<quint16, Entry *> m_direct;
    std::map<quint16, Entry *> m_placed;
    std::set<quint16> m_candidates;
    std::set<quint16> m_waiting;
    bool m_changed = false;
    bool m_wishPending = false;
    qint64 m_firstWish = 0;
    qint64 m_lastWish = 0;
    int m_plans = 0;
};
