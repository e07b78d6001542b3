#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// A responder run on the central; random is 1 in random mode, 0 otherwise, -1 when not set.
class LogResponderActivity : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, round, setRound)
    KESTRANEL_PROPERTY(QString, content, setContent)
    KESTRANEL_PROPERTY_INIT(int, random, setRandom, -1)
    KESTRANEL_PROPERTY(qlonglong, activateTime, setActivateTime)
    KESTRANEL_PROPERTY(qlonglong, beginTime, setBeginTime)
    KESTRANEL_PROPERTY(qlonglong, endTime, setEndTime)

public:
    explicit LogResponderActivity(QObject *parent = nullptr);
};
