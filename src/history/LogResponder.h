#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// A seat's own responder answer; grade -1 means the central gave none.
class LogResponder : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, round, setRound)
    KESTRANEL_PROPERTY(int, buttonNumber, setButtonNumber)
    KESTRANEL_PROPERTY(int, rank, setRank)
    KESTRANEL_PROPERTY(QString, content, setContent)
    KESTRANEL_PROPERTY(qlonglong, responderTime, setResponderTime)
    KESTRANEL_PROPERTY_INIT(int, grade, setGrade, -1)

public:
    explicit LogResponder(QObject *parent = nullptr);
};
