#pragma once

#include "core/PropertyMacro.h"

#include <QObject>
#include <QString>

// One IPv4 address of one network adapter, as the network-card chooser lists it.
class NetCardIp_VModel : public QObject
{
    Q_OBJECT
    KESTRANEL_PROPERTY(int, adaptorIndex, setAdaptorIndex)
    KESTRANEL_PROPERTY(QString, adaptorId, setAdaptorId)
    KESTRANEL_PROPERTY(QString, ip, setIp)
    KESTRANEL_PROPERTY(QString, name, setName)
    KESTRANEL_PROPERTY(QString, humanReadableName, setHumanReadableName)
    KESTRANEL_PROPERTY(QString, mac, setMac)
    KESTRANEL_PROPERTY(QString, displayName, setDisplayName)
    KESTRANEL_PROPERTY(bool, isUsb, setIsUsb)
public:
    explicit NetCardIp_VModel(QObject *parent = nullptr) : QObject(parent) {}

    void updateDisplayName() { setDisplayName(QStringLiteral("%1 %2 %3").arg(ip(), humanReadableName(), mac())); }
};
