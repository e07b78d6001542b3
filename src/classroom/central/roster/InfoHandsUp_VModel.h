#pragma once

#include "core/PropertyMacro.h"

#include <QObject>

// One hands-up request of a seat tile. status: 0 open, 1 withdrawn by the seat, 2 cleared by the
// teacher, 3 closed because the seat went offline.
class InfoHandsUp_VModel : public QObject
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, createTime, setCreateTime)
    KESTRANEL_PROPERTY(qlonglong, cancelTime, setCancelTime)
    KESTRANEL_PROPERTY(int, cmdNumber, setCmdNumber)
    KESTRANEL_PROPERTY(int, status, setStatus)
public:
    explicit InfoHandsUp_VModel(QObject *parent = nullptr) : QObject(parent) {}
};
