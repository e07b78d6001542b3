#pragma once

#include "core/PropertyMacro.h"

#include <QObject>

// One network adapter that entered the device fingerprint.
class NetCard_VModel : public QObject
{
    Q_OBJECT
    KESTRANEL_PROPERTY(int, adaptorIndex, setAdaptorIndex)
    KESTRANEL_PROPERTY(QString, adaptorId, setAdaptorId)
    KESTRANEL_PROPERTY(QString, name, setName)
    KESTRANEL_PROPERTY(QString, humanReadableName, setHumanReadableName)
    KESTRANEL_PROPERTY(QString, mac, setMac)
public:
    explicit NetCard_VModel(QObject *parent = nullptr) : QObject(parent) {}
};
