#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// A true/false run on the central; answer -1 means no right answer was set.
class LogTrueOrFalseActivity : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, round, setRound)
    KESTRANEL_PROPERTY(QString, content, setContent)
    KESTRANEL_PROPERTY(int, limitSeconds, setLimitSeconds)
    KESTRANEL_PROPERTY(int, costSeconds, setCostSeconds)
    KESTRANEL_PROPERTY(bool, collected, setCollected)
    KESTRANEL_PROPERTY_INIT(int, answer, setAnswer, -1)
    KESTRANEL_PROPERTY(int, trueChoiceCount, setTrueChoiceCount)
    KESTRANEL_PROPERTY(int, falseChoiceCount, setFalseChoiceCount)
    KESTRANEL_PROPERTY(qlonglong, activateTime, setActivateTime)
    KESTRANEL_PROPERTY(qlonglong, beginTime, setBeginTime)
    KESTRANEL_PROPERTY(qlonglong, endTime, setEndTime)

public:
    explicit LogTrueOrFalseActivity(QObject *parent = nullptr);
};
