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
    // True when a report is due; the report's figures are then in place.
    bool tryRecord(bool keyFrameExpected);
    // Milliseconds until tryRecord reports, -1 while reports have not started. Pump thread.
    int msUntilReport() const
    {
        if (!isActive())
            return -1;
        return int(std::max<qint64>(0, m_period + 1 - elapsed()));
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
    void restartTimer();

    RtpStockClock m_clock;
    QElapsedTimer m_timer;
    qint64 m_started = 0;
    // Set by the owner's thread when reports start; read by the receiving pump. The clock's start
    // is written before it is set, so a pump that sees it set sees the start too.
    std::atomic<bool> m_active{false};
    Sequence m_video;
    Sequence m_audio;
    int m_period = PeriodStep;
    int m_lastKeyCounter = -1;
    int m_arrivedSum = 0;
    int m_sentSum = 0;
    int m_level = 1;
    int m_startLevel = 1;
};
