#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

// One answering seat of a true/false run; choice -1 means none.
class LogTrueOrFalseActivitySubmit : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, row, setRow)
    KESTRANEL_PROPERTY(int, column, setColumn)
    KESTRANEL_PROPERTY(int, rank, setRank)
    KESTRANEL_PROPERTY_INIT(int, choice, setChoice, -1)
    KESTRANEL_PROPERTY(qlonglong, answerTime, setAnswerTime)

public:
    explicit LogTrueOrFalseActivitySubmit(QObject *parent = nullptr);
};
