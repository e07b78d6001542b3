#include "platform/PowerSupplyStatus.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {
// The first line of a small attribute file, trimmed; empty when it cannot be read.
QString attribute(const QDir &supply, const char *name)
{
    QFile file(supply.filePath(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.read(64)).section(QLatin1Char('\n'), 0, 0).trimmed();
}
} // namespace

QString PowerSupplyStatus::folderFromSettings(const QString &settingsFile)
{
    QSettings settings(settingsFile, QSettings::IniFormat);
    const QString folder = settings.value(QStringLiteral("Power/SupplyFolder")).toString().trimmed();
    return folder.isEmpty() ? defaultFolder() : folder;
}

PowerSupplyStatus::Reading PowerSupplyStatus::read() const
{
    bool sawMains = false;
    bool mainsOnline = false;
    bool discharging = false;
    int batteries = 0;
    int capacitySum = 0;
    const QDir root(m_folder);
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir supply(root.filePath(name));
        if (attribute(supply, "scope").compare(QLatin1String("Device"), Qt::CaseInsensitive) == 0)
            continue;
        const QString type = attribute(supply, "type");
        if (type == QLatin1String("Mains") || type == QLatin1String("USB")) {
            sawMains = true;
            mainsOnline = mainsOnline || attribute(supply, "online") == QLatin1String("1");
        } else if (type == QLatin1String("Battery")) {
            bool ok = false;
            const int capacity = attribute(supply, "capacity").toInt(&ok);
            if (!ok)
                continue;
            ++batteries;
            capacitySum += qBound(0, capacity, 100);
            discharging = discharging || attribute(supply, "status") == QLatin1String("Discharging");
        }
    }
    Reading reading;
    if (batteries == 0)
        return reading;
    reading.batteryLifePercent = capacitySum / batteries;
    // Without a mains supply listed, a battery that discharges says the machine is off the mains.
    reading.acLineStatus = sawMains ? (mainsOnline ? 1 : 0) : (discharging ? 0 : 1);
    return reading;
}
