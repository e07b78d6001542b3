#pragma once

#include <QtGlobal>

// When a running stream player starts over after a stretch its stores no longer hold, and how.
// A player held up longer than its stores hold (a busy PC stopped it) finds the sound and pictures
// that came meanwhile dropped: its next sound comes after a hole in what it wrote, and its clock,
// standing at the end of the written sound, may never reach it. Once that sound has waited for the
// clock as long as the lead with nothing written (the lead is as long as the store waits for a lost
// packet, so a late repair would have come by then), the player starts over: it drops what it
// holds up to the newest decoded sound less the lead (what waited behind the stretch would
// overflow its rings again as the stream goes on) until no more than the lead waits before its
// decoder, then starts its clock again as at the start (RtpStartRule::decide).
// Times in ms of the player's own clock; places in ms of the media timeline.
class RtpStartOver
{
public:
    enum class Phase {
        Playing,  // plays on its clock
        Dropping, // drops what it holds up to the newest less the lead
        Waiting,  // waits to start its clock again
    };

    // Sound this close to the end of what was written follows on it (the media clock's rule).
    static constexpr double FollowsOnMs = 3.0;

    // What a turn of play saw of the sound.
    struct Turn
    {
        qint64 nowMs = 0;
        bool wrote = false;        // sound was written this turn
        bool soundWaiting = false; // decoded sound waits to be written after the turn
        bool heldByClock = false;  // its next block waits for the clock, not for room in the output
        double nextPts = 0;        // where that block starts
        bool writtenBefore = false; // sound was written in this run before
        double writtenEndPts = 0;   // where the written sound ends
    };

    // leadMs: the store's depth; packetMs: the length of a received sound packet.
    RtpStartOver(qint64 leadMs, qint64 packetMs) : m_leadMs(leadMs), m_packetMs(packetMs) {}

    Phase phase() const { return m_phase; }

    // Playing, after each turn: whether the player starts over now (it is Dropping then).
    bool played(const Turn &turn);
    // Dropping: the sound that ends before this place and the pictures before it go.
    double keepFrom(double decodedEndPts) const { return decodedEndPts - double(m_leadMs); }
    // Dropping, with packetsWaiting received sound packets before the decoder (-1: no sound comes
    // in): whether what the player holds is the newest now, with no more than the lead behind it;
    // it waits to start again then.
    bool dropped(int packetsWaiting);
    // Waiting: the clock started again at `at`; how much of the stream was skipped since the end of
    // what was written before (ms). Playing again.
    qint64 restarted(double at);

private:
    qint64 m_leadMs;
    qint64 m_packetMs;
    Phase m_phase = Phase::Playing;
    qint64 m_heldSinceMs = -1; // since when the sound after a hole waits for the clock, nothing written
    double m_fromPts = 0;      // where the sound written before the stretch ends
};
