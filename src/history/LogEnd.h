#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

// The End entry's detail: files collected during the session and the session length in ms.
class LogEnd : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, collectedCount, setCollectedCount)
    KESTRANEL_PROPERTY(qlonglong, duration, setDuration)

public:
    explicit LogEnd(QObject *parent = nullptr);
};
