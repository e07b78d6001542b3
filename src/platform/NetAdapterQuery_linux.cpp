#include "platform/NetAdapterQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

NetAdapterQuery::NetAdapterQuery(const QString &sysfsRoot) : m_root(sysfsRoot) {}

QMap<int, QString> NetAdapterQuery::adapterNames() const
{
    QMap<int, QString> names;
    const QDir net(m_root + QStringLiteral("/class/net"));
    const QStringList entries = net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : entries) {
        QFile index(net.filePath(name + QStringLiteral("/ifindex")));
        if (!index.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const int value = QString::fromLatin1(index.readAll()).trimmed().toInt(&ok);
        if (ok && value > 0)
            names.insert(value, name);
    }
    return names;
}

void NetAdapterQuery::classifyAdapters(QSet<QString> &virtualNames, QSet<QString> &usbNames) const
{
    const QDir net(m_root + QStringLiteral("/class/net"));
    const QString root = QFileInfo(m_root).canonicalFilePath();
    const QStringList entries = net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : entries) {
        // Each entry links to the adapter's place in the device tree.
        const QString device = QFileInfo(net.filePath(name)).canonicalFilePath().mid(root.size());
        if (device.isEmpty())
            continue;
        if (device.contains(QStringLiteral("/devices/virtual/")))
            virtualNames.insert(name);
        else if (device.contains(QStringLiteral("/usb")))
            usbNames.insert(name);
    }
}
