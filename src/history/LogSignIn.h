#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

// A seat's own sign-in: the round, the rank the central gave and when the rank arrived.
class LogSignIn : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, round, setRound)
    KESTRANEL_PROPERTY(int, rank, setRank)
    KESTRANEL_PROPERTY(qlonglong, signInTime, setSignInTime)

public:
    explicit LogSignIn(QObject *parent = nullptr);
};
