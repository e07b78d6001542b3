#pragma once

#include <QString>

// The machine's mains and battery state as the seat reports it: the AC line status (0 off, 1 on,
// 255 unknown) and the battery's charge in percent (0 to 100, 255 when there is no battery or no
// value). Read from a folder laid out like Linux's /sys/class/power_supply: one sub-folder per
// supply with its "type" ("Mains", "USB", "Battery", ...), "online" for a mains supply and
// "capacity" and "status" for a battery. Batteries of attached devices (scope "Device": a mouse,
// a headset) are not the machine's and are left out.
class PowerSupplyStatus
{
public:
    static constexpr int Unknown = 255;

    struct Reading
    {
        int acLineStatus = 1;
        int batteryLifePercent = Unknown;
    };

    static QString defaultFolder() { return QStringLiteral("/sys/class/power_supply"); }

    explicit PowerSupplyStatus(const QString &folder = defaultFolder()) : m_folder(folder) {}
    // The folder of the section "Power" ("SupplyFolder") of a settings file, else the default.
    static QString folderFromSettings(const QString &settingsFile);

    QString folder() const { return m_folder; }
    // Any thread. With no battery the machine runs on mains: AC on, 255.
    Reading read() const;

private:
    QString m_folder;
};
