#pragma once

#include "platform/DeviceAdapters.h"

// A fixed adapter list in place of the machine's, so that a fingerprint does not depend on the
// network the test runs in.
class FixedDeviceAdapters : public IDeviceAdapters
{
public:
    explicit FixedDeviceAdapters(QList<DeviceAdapter> adapters) : m_adapters(std::move(adapters)) {}
    QList<DeviceAdapter> physicalAdapters() const override { return m_adapters; }

    // Two adapters listed against the MACs' order.
    static QList<DeviceAdapter> twoCards()
    {
        DeviceAdapter first;
        first.index = 2;
        first.name = QStringLiteral("eth0");
        first.mac = QStringLiteral("0C:22:38:00:00:01");
        DeviceAdapter second;
        second.index = 3;
        second.name = QStringLiteral("eth1");
        second.mac = QStringLiteral("00:1A:2B:00:00:02");
        return {first, second};
    }

private:
    QList<DeviceAdapter> m_adapters;
};
