#pragma once

#include "core/PropertyMacro.h"

#include <QObject>
#include <QString>

// One signed-in seat: its place and name, when it was accepted, the time since the sign-in
// started and its rank.
class ResponseOfSignIn_VModel : public QObject
{
    Q_OBJECT
    KESTRANEL_PROPERTY(int, row, setRow)
    KESTRANEL_PROPERTY(int, column, setColumn)
    KESTRANEL_PROPERTY(QString, name, setName)
    KESTRANEL_PROPERTY(qlonglong, time, setTime)
    KESTRANEL_PROPERTY(qlonglong, timeSpan, setTimeSpan)
    KESTRANEL_PROPERTY(int, rank, setRank)
public:
    enum class SignInResponseType { row = 1, column = 2, name = 3, time = 4, timeSpan = 5, rank = 6 };
    Q_ENUM(SignInResponseType)

    explicit ResponseOfSignIn_VModel(QObject *parent = nullptr) : QObject(parent) {}
};
