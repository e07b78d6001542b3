#pragma once

#include "classroom/seat/reports/ReportThread.h"
#include "platform/PowerSupplyStatus.h"

#include <atomic>

// Reads the machine's mains and battery state on its own thread: the first time a little after
// the login, then every minute. Every reading counts as a change (the values are cleared before
// each run), so the session reports each one to the central (code 42).
class ReportPowerHelper : public ReportThread
{
    Q_OBJECT
public:
    static Timing defaultTiming() { return Timing{1000, 10000, 60000}; }

    explicit ReportPowerHelper(QObject *parent = nullptr);
    ~ReportPowerHelper() override;

    // Only while stopped: the folder of the power supplies to read.
    void setSupplyFolder(const QString &folder);
    QString supplyFolder() const { return m_supply.folder(); }

    void start();
    void stop();

    // Read after the thread finished (the session's onPowerReported).
    bool unchanged() const { return m_unchanged.load(); }
    int acLineStatus() const { return m_acLineStatus.load(); }
    int batteryLifePercent() const { return m_batteryLifePercent.load(); }

public slots:
    void onTimeout() override;
    // The platform's battery notifications (none on this system) bring the next reading forward.
    void onBatteryChanged();

protected:
    void run() override;

private:
    PowerSupplyStatus m_supply;
    std::atomic<bool> m_unchanged{true};
    std::atomic<qint64> m_lastRun{0};
    std::atomic<int> m_acLineStatus{-1};
    std::atomic<int> m_batteryLifePercent{0};
};
