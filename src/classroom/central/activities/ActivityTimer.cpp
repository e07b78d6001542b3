#include "classroom/central/activities/ActivityTimer.h"

ActivityTimer::ActivityTimer(int intervalMs, bool singleShot, QObject *parent)
    : QObject(parent), m_interval(intervalMs), m_singleShot(singleShot)
{
    m_timer.setInterval(intervalMs);
    m_timer.setSingleShot(singleShot);
    connect(&m_timer, &QTimer::timeout, this, &ActivityTimer::timeout);
}

ActivityTimer::~ActivityTimer() = default;

void ActivityTimer::start()
{
    m_timer.start();
}

void ActivityTimer::stop()
{
    m_timer.stop();
}

bool ActivityTimer::isActive() const
{
    return m_timer.isActive();
}
