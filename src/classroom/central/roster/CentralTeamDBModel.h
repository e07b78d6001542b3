#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// One class team (table CentralTeam): its name, seat-map size and place in the team list.
class CentralTeamDBModel : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(QString, name, setName)
    KESTRANEL_PROPERTY(int, rowCount, setRowCount)
    KESTRANEL_PROPERTY(int, columnCount, setColumnCount)
    KESTRANEL_PROPERTY(int, memberCount, setMemberCount)
    KESTRANEL_PROPERTY(qlonglong, number, setNumber)
public:
    explicit CentralTeamDBModel(QObject *parent = nullptr) : BaseDBModel(parent) {}
};
