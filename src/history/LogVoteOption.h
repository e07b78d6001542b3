#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// One option of a seat's vote as it was shown to the seat.
class LogVoteOption : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, round, setRound)
    KESTRANEL_PROPERTY(int, choiceIndex, setChoiceIndex)
    KESTRANEL_PROPERTY(QString, content, setContent)
    KESTRANEL_PROPERTY(bool, checked, setChecked)
    KESTRANEL_PROPERTY(bool, isRight, setIsRight)

public:
    explicit LogVoteOption(QObject *parent = nullptr);
};
