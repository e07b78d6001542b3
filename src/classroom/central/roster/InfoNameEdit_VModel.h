#pragma once

#include "core/PropertyMacro.h"

#include <QObject>
#include <QString>

// One name-change request of a seat tile. status: 0 open, 1 withdrawn by the seat, 2 ignored by
// the teacher, 3 accepted (name applied), 4 closed because the seat went offline.
class InfoNameEdit_VModel : public QObject
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, createTime, setCreateTime)
    KESTRANEL_PROPERTY(qlonglong, cancelTime, setCancelTime)
    KESTRANEL_PROPERTY(int, cmdNumber, setCmdNumber)
    KESTRANEL_PROPERTY(int, status, setStatus)
    KESTRANEL_PROPERTY(QString, nameContent, setNameContent)
public:
    explicit InfoNameEdit_VModel(QObject *parent = nullptr) : QObject(parent) {}
};
