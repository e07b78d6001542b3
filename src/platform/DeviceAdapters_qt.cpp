#include "platform/DeviceAdapters.h"

#include "platform/NetAdapterQuery.h"

#include <QNetworkInterface>
#include <QSet>

SystemDeviceAdapters::SystemDeviceAdapters(const QString &sysfsRoot) : m_sysfsRoot(sysfsRoot) {}

QList<DeviceAdapter> SystemDeviceAdapters::physicalAdapters() const
{
    const NetAdapterQuery query(m_sysfsRoot);
    const QMap<int, QString> names = query.adapterNames();
    QSet<QString> virtualIds;
    QSet<QString> usbIds;
    query.classifyAdapters(virtualIds, usbIds);

    QList<DeviceAdapter> adapters;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        if (nic.type() == QNetworkInterface::Virtual || nic.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // An interface the sysfs tree does not name is kept, with an empty id.
        const QString id = names.value(nic.index());
        if (virtualIds.contains(id) || usbIds.contains(id))
            continue;
        DeviceAdapter adapter;
        adapter.index = nic.index();
        adapter.id = id;
        adapter.name = nic.name();
        adapter.humanReadableName = nic.humanReadableName();
        adapter.mac = nic.hardwareAddress().toUpper();
        adapters << adapter;
    }
    return adapters;
}
