#include "media/receive/RtpReceiveCounter.h"

#include "media/rtp/RtpSeq.h"

#include <QDebug>

#include <algorithm>

qint64 RtpReceiveCounter::Sequence::note(quint16 number)
{
    qint64 extended = 0;
    if (!started) {
        started = true;
        highest = first = number;
        lowestExtended = highestExtended = extended = number;
    } else if (RtpSeq::after(number, highest)) {
        if (number < highest)
            ++wraps;
        highest = number;
        extended = qint64(wraps) * 65536 + number;
        highestExtended = extended;
    } else {
        // Numbers strictly between this one and the highest (-1 for the highest itself).
        const int gap = int(quint16(highest - number)) - 1;
        if (highestExtended - lowestExtended - 1 >= gap) {
            extended = highestExtended - gap - 1;
        } else {
            extended = qint64(wraps) * 65536 + number - (number > highest ? 65536 : 0);
            lowestExtended = extended;
        }
    }
    ++count;
    if (current.count == 0) {
        current.lowest = current.highest = extended;
    } else {
        current.highest = std::max(current.highest, extended);
        current.lowest = std::min(current.lowest, extended);
    }
    ++current.count;
    return extended;
}

void RtpReceiveCounter::Sequence::record()
{
    if (current.lowest > 0 && current.lowest < previous.highest) {
        expected = int(std::max(current.highest, previous.highest) - std::min(current.lowest, previous.lowest) + 1);
    } else {
        expected = int(current.span() + previous.span());
    }
    received = int(current.count + previous.count);
    if (current.count > 0) {
        previous = current;
        current = Window();
    }
}

RtpReceiveCounter::RtpReceiveCounter(RtpStockClock clock)
    : m_clock(std::move(clock))
{
}

void RtpReceiveCounter::reset(int count)
{
    m_video = Sequence();
    m_audio = Sequence();
    if (count <= 2)
        m_startLevel = 4;
    else if (count <= 4)
        m_startLevel = 5;
    else if (count <= 8)
        m_startLevel = 6;
    else if (count <= 16)
        m_startLevel = 7;
    else if (count <= 32)
        m_startLevel = 8;
    else if (count <= 64)
        m_startLevel = 9;
    else
        m_startLevel = 10;
    m_level = 1;
    m_period = FirstPeriod;
    m_lastKeyCounter = -1;
    m_arrivedSum = 0;
    m_sentSum = 0;
    m_active = false;
    m_undecodable = false;
    keyFrameWanted = false;
}

void RtpReceiveCounter::start()
{
    restartTimer();
    m_active.store(true, std::memory_order_release);
}

void RtpReceiveCounter::restartTimer()
{
    if (m_clock)
        m_started = m_clock();
    else
        m_timer.start();
}

void RtpReceiveCounter::noteFrame(int keyFrameCounter, int arrived, int sent)
{
    const bool firstFrame = m_lastKeyCounter < 0;
    // A frame of which nothing arrived carries no counter of its own: it belongs to the period
    // that runs, so that losing it is not forgotten at the next frame of that period.
    if (keyFrameCounter >= 0 && keyFrameCounter != m_lastKeyCounter) {
        m_lastKeyCounter = keyFrameCounter;
        m_level = m_startLevel;
        m_arrivedSum = 0;
        m_sentSum = 0;
    }
    m_arrivedSum += arrived;
    m_sentSum += sent;
    if (arrived > 0 && sent > 0) {
        const int p = arrived * 100 / sent;
        if (p < 70)
            m_level = 0;
        else if (p < 80) {
            if (m_level > 1)
                m_level = (m_level + 1) / 2;
        } else if (p < 90)
            m_level -= 2;
        else if (p < 95)
            m_level -= 1;
        if (m_level > 0 && m_arrivedSum * 100 / m_sentSum < 95)
            m_level = 0;
        if (m_level > 0)
            return;
    } else {
        m_level = 0;
        if (firstFrame)
            return;
    }
    // A damaged frame brings the next report forward, never back: before the first report the
    // period is shorter than the step, and that report names the seat's relay to the central.
    m_period = std::min(m_period, PeriodStep);
}

bool RtpReceiveCounter::tryRecord(bool keyFrameExpected)
{
    if (!m_active.load(std::memory_order_acquire) || elapsed() <= dueAfter(keyFrameExpected))
        return false;
    if (m_undecodable.exchange(false, std::memory_order_acq_rel))
        m_level = 0;
    m_video.record();
    m_audio.record();
    keyFrameWanted = m_level < 1;
    if (m_period < MaxPeriod)
        m_period += PeriodStep;
    if (keyFrameExpected) {
        m_period = PeriodStep;
        if (m_level > 0)
            keyFrameWanted = true;
    }
    if (keyFrameWanted)
        m_level = m_startLevel;
    qDebug() << "TryRecord" << keyFrameWanted << m_period;
    restartTimer();
    return true;
}
