#pragma once

#include "classroom/central/roster/CentralSeatDBModel.h"
#include "core/PropertyMacro.h"

// One cell of the team editor's grid: a CentralSeat row (read and written as such) and whether
// the cell holds a seat. Disabled cells are never stored.
class SeatEdit_PageItem : public CentralSeatDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(bool, enabled, setEnabled)
public:
    // The list roles, one per property of the same name.
    enum class SeatEditType {
        id = 1,
        isDeleted,
        teamId,
        name,
        macBind,
        macLimit,
        ipBind,
        ipLimit,
        row,
        column,
        lastApplyName,
        lastMac,
        lastIp,
        enabled
    };
    Q_ENUM(SeatEditType)

    explicit SeatEdit_PageItem(QObject *parent = nullptr) : CentralSeatDBModel(parent)
    {
        bindRecordClass(&CentralSeatDBModel::staticMetaObject);
    }
};
