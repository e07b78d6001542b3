#pragma once

#include <QtGlobal>

#include <functional>

// The rate of the multicast issue, learnt from what the seats report after each pass. The first
// round of the process starts at a rate every seat keeps up with on an ordinary LAN and doubles
// it after every pass in which no seat lost more than the link loses anyway (the lowest loss seen
// so far stands for the link's); a pass with more loss than that lowers it, and from then on it
// rises in small steps. Until that first cut the passes are kept short, so that the rate is found
// within the first second of a round rather than after a long pass sent too fast or too slow.
// A later round starts at the rate the one before it ended with, and its first pass is short as
// well, so that a rate the seats no longer keep up with is cut at once.
//
// A seat answers a pass once it has read what its socket still held (see FileRecorder), so the
// loss it reports is what it lost, not what it had yet to read.
//
// delayFor is called by the issue thread during a pass, passReported and beginRound by the
// driver between passes; the issuer's pass boundary orders them.
class MulticastPacer
{
public:
    struct Settings
    {
        qint64 startBytesPerSecond = 25'000'000;   // 200 Mbit/s
        qint64 minBytesPerSecond = 2'500'000;      // 20 Mbit/s
        qint64 maxBytesPerSecond = 1'250'000'000;  // 10 Gbit/s: in effect, as fast as the socket takes
        double raise = 2.0;                         // while probing
        double settledRaise = 1.25;                 // after the first cut
        double cut = 0.7;
        double tolerance = 0.005;                   // loss beyond the link's that counts (0.5 %)
        qint64 burstBytes = 64 * 1024;              // sent back to back before any wait
        // The shortest wait: a sleep overshoots by tens of microseconds (more on a busy machine),
        // so waits shorter than this are gathered up until they make one worth sleeping.
        qint64 minWaitUs = 1000;
        qint64 probePassMs = 250;                   // pass length until the first cut
    };
    // Microseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    enum Decision { Held, Raised, Lowered };

    MulticastPacer();
    MulticastPacer(const Settings &settings, Clock clock);

    // Charges `bytes` sent now; returns how many microseconds to wait before sending them (0: at
    // once; else at least minWaitUs).
    qint64 delayFor(qint64 bytes);
    // A pass was answered: `seats` seats heard it, and the one that lost most lost `worstLoss` (0 to
    // 1) of its pieces. No seat: nothing is learnt.
    Decision passReported(int seats, double worstLoss);
    // A round begins: it goes on from the rate the last round ended with.
    void beginRound();

    qint64 bytesPerSecond() const { return m_rate; }
    // The link's own loss as the reports tell it (-1 before the first report).
    double linkLoss() const { return m_linkLoss; }
    bool probing() const { return !m_settled; }
    // How long a pass may run before it looks for a place to stop (0: the issuer's own rule).
    qint64 passMs() const { return m_settled && !m_checkPass ? 0 : m_settings.probePassMs; }

private:
    Settings m_settings;
    Clock m_clock;
    qint64 m_rate = 0;
    double m_linkLoss = -1;
    bool m_settled = false;
    // A later round's first pass, which checks that the rate it began with still holds.
    bool m_checkPass = false;
    bool m_reported = false;  // a pass was reported since the process began
    double m_due = 0;  // microseconds: when the bytes charged so far are through at the rate
};
