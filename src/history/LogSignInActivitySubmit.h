#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

// One signed-in seat of a sign-in run.
class LogSignInActivitySubmit : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, rank, setRank)
    KESTRANEL_PROPERTY(int, row, setRow)
    KESTRANEL_PROPERTY(int, column, setColumn)
    KESTRANEL_PROPERTY(qlonglong, signedInTime, setSignedInTime)

public:
    explicit LogSignInActivitySubmit(QObject *parent = nullptr);
};
