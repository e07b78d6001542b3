#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// One history entry; its detail rows carry the same identity, batch and number.
class LogItem : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(bool, cooperation, setCooperation)
    KESTRANEL_PROPERTY(int, logType, setLogType)
    KESTRANEL_PROPERTY(qlonglong, logTime, setLogTime)
    KESTRANEL_PROPERTY(qlonglong, editTime, setEditTime)
    KESTRANEL_PROPERTY(bool, fileExist, setFileExist)
    KESTRANEL_PROPERTY(QString, fileName, setFileName)

public:
    explicit LogItem(QObject *parent = nullptr);
};
