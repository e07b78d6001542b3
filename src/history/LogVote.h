#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// A seat's own vote; the seconds columns stay -1 until known.
class LogVote : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, round, setRound)
    KESTRANEL_PROPERTY(int, rank, setRank)
    KESTRANEL_PROPERTY(QString, topic, setTopic)
    KESTRANEL_PROPERTY(int, minAnswerCount, setMinAnswerCount)
    KESTRANEL_PROPERTY(int, maxAnswerCount, setMaxAnswerCount)
    KESTRANEL_PROPERTY_INIT(int, limitSeconds, setLimitSeconds, -1)
    KESTRANEL_PROPERTY_INIT(int, activeSeconds, setActiveSeconds, -1)
    KESTRANEL_PROPERTY_INIT(int, submitSeconds, setSubmitSeconds, -1)
    KESTRANEL_PROPERTY(bool, isCollected, setIsCollected)

public:
    explicit LogVote(QObject *parent = nullptr);
};
