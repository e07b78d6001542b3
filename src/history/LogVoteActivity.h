#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// A vote run on the central.
class LogVoteActivity : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, round, setRound)
    KESTRANEL_PROPERTY(QString, topic, setTopic)
    KESTRANEL_PROPERTY(int, optionCount, setOptionCount)
    KESTRANEL_PROPERTY(int, minAnswerCount, setMinAnswerCount)
    KESTRANEL_PROPERTY(int, maxAnswerCount, setMaxAnswerCount)
    KESTRANEL_PROPERTY(int, limitSeconds, setLimitSeconds)
    KESTRANEL_PROPERTY(int, costSeconds, setCostSeconds)
    KESTRANEL_PROPERTY(bool, collected, setCollected)
    KESTRANEL_PROPERTY(qlonglong, activateTime, setActivateTime)
    KESTRANEL_PROPERTY(qlonglong, beginTime, setBeginTime)
    KESTRANEL_PROPERTY(qlonglong, endTime, setEndTime)

public:
    explicit LogVoteActivity(QObject *parent = nullptr);
};
