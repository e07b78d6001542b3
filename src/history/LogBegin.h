#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

// The Begin entry's detail: the seat's place when a seat wrote it, 0 and 0 on the central.
class LogBegin : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, row, setRow)
    KESTRANEL_PROPERTY(int, column, setColumn)

public:
    explicit LogBegin(QObject *parent = nullptr);
};
