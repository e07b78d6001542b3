#pragma once

#include <QList>
#include <QString>

// One network adapter of the machine as the device fingerprint sees it.
struct DeviceAdapter
{
    int index = 0;
    QString id;
    QString name;
    QString humanReadableName;
    QString mac; // six upper-case hex bytes joined by ":"
};

// The machine's real adapters: not loopback, not virtual, not on a USB bus.
class IDeviceAdapters
{
public:
    virtual ~IDeviceAdapters() = default;
    // In the order the system lists them.
    virtual QList<DeviceAdapter> physicalAdapters() const = 0;
};

// The adapters of the system (QNetworkInterface), classified through sysfs.
class SystemDeviceAdapters : public IDeviceAdapters
{
public:
    explicit SystemDeviceAdapters(const QString &sysfsRoot = QStringLiteral("/sys"));
    QList<DeviceAdapter> physicalAdapters() const override;

private:
    QString m_sysfsRoot;
};
