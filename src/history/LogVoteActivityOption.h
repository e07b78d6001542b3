#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// One option of a vote run with the number of seats that chose it.
class LogVoteActivityOption : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, choiceIndex, setChoiceIndex)
    KESTRANEL_PROPERTY(QString, content, setContent)
    KESTRANEL_PROPERTY(bool, isRight, setIsRight)
    KESTRANEL_PROPERTY(int, choiceCount, setChoiceCount)

public:
    explicit LogVoteActivityOption(QObject *parent = nullptr);
};
