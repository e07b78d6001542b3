#pragma once

#include "core/PropertyMacro.h"

#include <QObject>
#include <QString>

// One camera of a seat as the camera chooser lists it.
class CameraDevice_VModel : public QObject
{
    Q_OBJECT
    KESTRANEL_PROPERTY(QString, name, setName)
    KESTRANEL_PROPERTY(QString, displayName, setDisplayName)
    KESTRANEL_PROPERTY(int, position, setPosition)
    KESTRANEL_PROPERTY(int, rank, setRank)
public:
    explicit CameraDevice_VModel(QObject *parent = nullptr) : QObject(parent) {}

    // The name, the side the camera faces, and a mark when it is the one being watched.
    void updateDisplayName(int monitoredIndex);
};
