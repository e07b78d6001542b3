#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

// A sign-in run on the central.
class LogSignInActivity : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(int, number, setNumber)
    KESTRANEL_PROPERTY(int, signedInCount, setSignedInCount)
    KESTRANEL_PROPERTY(int, totalCount, setTotalCount)
    KESTRANEL_PROPERTY(qlonglong, beginTime, setBeginTime)
    KESTRANEL_PROPERTY(qlonglong, endTime, setEndTime)

public:
    explicit LogSignInActivity(QObject *parent = nullptr);
};
