#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// One row per batch: the team, the teacher and the seat grid of the session.
class LogTeam : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(QString, teamName, setTeamName)
    KESTRANEL_PROPERTY(QString, userName, setUserName)
    KESTRANEL_PROPERTY(int, memberCount, setMemberCount)
    KESTRANEL_PROPERTY(int, rowCount, setRowCount)
    KESTRANEL_PROPERTY(int, columnCount, setColumnCount)

public:
    explicit LogTeam(QObject *parent = nullptr);
};
