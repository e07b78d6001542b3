#include "classroom/seat/reports/ReportPowerHelper.h"

ReportPowerHelper::ReportPowerHelper(QObject *parent) : ReportThread(defaultTiming(), parent)
{
}

ReportPowerHelper::~ReportPowerHelper()
{
    stop();
}

void ReportPowerHelper::setSupplyFolder(const QString &folder)
{
    if (!started() && !folder.isEmpty())
        m_supply = PowerSupplyStatus(folder);
}

void ReportPowerHelper::start()
{
    if (started())
        return;
    m_unchanged = true;
    m_lastRun = 0;
    restartClock();
    startTicks();
}

void ReportPowerHelper::stop()
{
    if (started())
        stopTicks();
}

void ReportPowerHelper::onTimeout()
{
    if (paused() || running())
        return;
    const qint64 period = m_unchanged ? timing().firstMs : timing().everyMs;
    if (!due(elapsed(), m_lastRun, period))
        return;
    m_acLineStatus = -1;
    m_batteryLifePercent = -1;
    launch();
}

void ReportPowerHelper::onBatteryChanged()
{
    if (started() && elapsed() - m_lastRun > timing().firstMs)
        m_lastRun = m_lastRun - timing().firstMs;
}

void ReportPowerHelper::run()
{
    const PowerSupplyStatus::Reading reading = m_supply.read();
    const bool same = reading.acLineStatus == m_acLineStatus && reading.batteryLifePercent == m_batteryLifePercent;
    m_acLineStatus = reading.acLineStatus;
    m_batteryLifePercent = reading.batteryLifePercent;
    m_unchanged = same;
    m_lastRun = qMax<qint64>(1, elapsed());
}
