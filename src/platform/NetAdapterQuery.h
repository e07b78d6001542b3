#pragma once

#include <QMap>
#include <QSet>
#include <QString>

// The adapter facts the network-card choice needs beyond what Qt lists, read from sysfs: the
// adapter name of each interface index, and which adapters are virtual (no device below them,
// such as bridges, veth pairs and dummies) or sit on a USB bus.
class NetAdapterQuery
{
public:
    // Another root than "/sys" serves tests with a tree of their own.
    explicit NetAdapterQuery(const QString &sysfsRoot = QStringLiteral("/sys"));

    QMap<int, QString> adapterNames() const;
    void classifyAdapters(QSet<QString> &virtualNames, QSet<QString> &usbNames) const;

private:
    QString m_root;
};
