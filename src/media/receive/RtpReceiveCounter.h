#pragma once

#include "media/rtp/IRtpStock.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>
#include <atomic>

// Reception figures of one received stream, kept by the receive driver and read by the observer
// that turns them into receive reports: extended sequence numbers per kind over two report
// windows, the report schedule, and a quality level per key-frame period that decides when the
// receiver asks for a new key frame.
class RtpReceiveCounter
{
public:
    static constexpr int MaxPeriod = 10000;
    static constexpr int PeriodStep = 5000;
    static constexpr int FirstPeriod = 300;
    // A receiver that wants a key frame (a frame lost or damaged, a picture that did not decode,
    // the store waiting for one) reports this long after its last report at the latest, so that
    // the sender hears the wish within about a second; never sooner, so that nothing a host on the
    // network sends makes a receiver report more than once a second (the sender makes at most one
    // key frame a second of all the wishes it hears).
    static constexpr int WishPeriod = 1000;

    // One kind's sequence state.
    struct Sequence
    {
        struct Window
        {
            qint64 lowest = 0;
            qint64 highest = 0;
            qint64 count = 0;
            qint64 span() const { return count > 0 ? highest - lowest + 1 : 0; }
        };

        bool started = false;
        int wraps = 0;
        quint16 highest = 0;
        quint16 first = 0;
        qint64 lowestExtended = 0;
        qint64 highestExtended = 0;
        qint64 count = 0;
        Window current;
        Window previous;
        int expected = 0;
        int received = 0;

        // The packet's extended number.
        qint64 note(quint16 number);
        void record();
    };

    explicit RtpReceiveCounter(RtpStockClock clock = {});

    // count: how many receivers share the stream; more receivers tolerate more damage before a
    // key frame is asked for.
    void reset(int count);
    void start();
    qint64 noteVideo(quint16 sequenceNumber) { return m_video.note(sequenceNumber); }
    qint64 noteAudio(quint16 sequenceNumber) { return m_audio.note(sequenceNumber); }
    // One assembled (or passed) frame: its key-frame counter (-1 when no packet of it arrived),
    // the data packets that arrived and the data packets the frame had.
    void noteFrame(int keyFrameCounter, int arrived, int sent);
    // A picture of the stream did not decode (any thread): the frames after it are damaged until
    // the next key frame, which the next report asks for as it does for a lost frame.
    void noteUndecodable() { m_undecodable.store(true, std::memory_order_release); }
    // True when a report is due; the report's figures are then in place. keyFrameExpected: the
    // store waits for a key frame.
    bool tryRecord(bool keyFrameExpected);
    // Milliseconds until tryRecord reports, -1 while reports have not started. Pump thread.
    int msUntilReport(bool keyFrameExpected = false) const
    {
        if (!isActive())
            return -1;
        return int(std::max<qint64>(0, dueAfter(keyFrameExpected) + 1 - elapsed()));
    }

    int expectedCount() const { return m_video.expected + m_audio.expected; }
    int receivedCount() const { return m_video.received + m_audio.received; }

    bool isActive() const { return m_active.load(std::memory_order_acquire); }
    bool keyFrameWanted = false;
    int period() const { return m_period; }
    int level() const { return m_level; }
    int startLevel() const { return m_startLevel; }
    const Sequence &video() const { return m_video; }
    const Sequence &audio() const { return m_audio; }

private:
    qint64 elapsed() const { return m_clock ? m_clock() - m_started : m_timer.elapsed(); }
    // How long after the last report the next one falls due.
    int dueAfter(bool keyFrameExpected) const
    {
        const bool wish = m_level < 1 || keyFrameExpected || m_undecodable.load(std::memory_order_acquire);
        return wish ? std::min(m_period, WishPeriod) : m_period;
    }
    void restartTimer();

    RtpStockClock m_clock;
    QElapsedTimer m_timer;
    qint64 m_started = 0;
    // Set by the owner's thread when reports start; read by the receiving pump. The clock's start
    // is written before it is set, so a pump that sees it set sees the start too.
    std::atomic<bool> m_active{false};
    // Set by the thread that decodes the pictures, taken by the next report.
    std::atomic<bool> m_undecodable{false};
    Sequence m_video;
    Sequence m_audio;
    int m_period = PeriodStep;
    int m_lastKeyCounter = -1;
    int m_arrivedSum = 0;
    int m_sentSum = 0;
    int m_level = 1;
    int m_startLevel = 1;
};
