#include "classroom/seat/reports/ReportThread.h"

#include "net/link/LinkClock.h"

ReportThread::ReportThread(const Timing &timing, QObject *parent)
    : QThread(parent), m_timing(timing), m_clock(monotonicLinkClock())
{
    m_timer.setInterval(m_timing.tickMs);
    connect(&m_timer, &QTimer::timeout, this, &ReportThread::onTimeout);
    connect(this, &QThread::finished, this, &ReportThread::onFinished);
}

ReportThread::~ReportThread()
{
    m_started = false;
    wait();
}

void ReportThread::setTiming(const Timing &timing)
{
    if (started())
        return;
    m_timing = timing;
    m_timer.setInterval(timing.tickMs);
}

void ReportThread::setClock(Clock clock)
{
    if (!started() && clock)
        m_clock = std::move(clock);
}

void ReportThread::pause()
{
    m_paused = true;
    emit pauseRequested(true);
}

void ReportThread::resume()
{
    m_paused = false;
    emit pauseRequested(false);
}

void ReportThread::onFinished()
{
    m_running = false;
}

void ReportThread::startTicks()
{
    m_started = true;
    m_running = false;
    m_paused = false;
    m_timer.start();
}

void ReportThread::stopTicks()
{
    m_started = false;
    m_timer.stop();
    quit();
    wait();
    m_running = false;
}

void ReportThread::restartClock()
{
    m_clockBase = m_clock();
}

qint64 ReportThread::elapsed() const
{
    return m_clock() - m_clockBase;
}

bool ReportThread::due(qint64 now, qint64 last, qint64 period) const
{
    if (now < last)
        return false;
    if (last == 0 && now > m_timing.firstMs)
        return true;
    return now - last > period;
}

void ReportThread::launch()
{
    m_running = true;
    start();
}
