#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// A seat's own true/false answer; -1 marks a choice or a time not known.
class LogTrueOrFalse : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, round, setRound)
    KESTRANEL_PROPERTY(int, rank, setRank)
    KESTRANEL_PROPERTY(QString, content, setContent)
    KESTRANEL_PROPERTY_INIT(int, choice, setChoice, -1)
    KESTRANEL_PROPERTY_INIT(int, rightChoice, setRightChoice, -1)
    KESTRANEL_PROPERTY_INIT(int, limitSeconds, setLimitSeconds, -1)
    KESTRANEL_PROPERTY_INIT(int, activeSeconds, setActiveSeconds, -1)
    KESTRANEL_PROPERTY_INIT(int, submitSeconds, setSubmitSeconds, -1)
    KESTRANEL_PROPERTY(bool, isCollected, setIsCollected)

public:
    explicit LogTrueOrFalse(QObject *parent = nullptr);
};
