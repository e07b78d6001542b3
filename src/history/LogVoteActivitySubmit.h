#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

// One voting seat of a vote run; choiceBuffer holds option c in bit 31 - c.
class LogVoteActivitySubmit : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, row, setRow)
    KESTRANEL_PROPERTY(int, column, setColumn)
    KESTRANEL_PROPERTY(int, choiceBuffer, setChoiceBuffer)
    KESTRANEL_PROPERTY(int, rank, setRank)
    KESTRANEL_PROPERTY(qlonglong, answerTime, setAnswerTime)

public:
    explicit LogVoteActivitySubmit(QObject *parent = nullptr);
};
