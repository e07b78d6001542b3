#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

// One responding seat of a responder run; answerRight -1 means not marked.
class LogResponderActivitySubmit : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, rank, setRank)
    KESTRANEL_PROPERTY(int, row, setRow)
    KESTRANEL_PROPERTY(int, column, setColumn)
    KESTRANEL_PROPERTY(qlonglong, responderTime, setResponderTime)
    KESTRANEL_PROPERTY_INIT(int, answerRight, setAnswerRight, -1)

public:
    explicit LogResponderActivitySubmit(QObject *parent = nullptr);
};
