#include "classroom/central/roster/Handsup_SubPageVModel.h"

#include "classroom/central/roster/MemberPart.h"

void Handsup_SubPageVModel::clearActiveHandsUp()
{
    if (CentralSeat_VModel *seat = activeSeat(); seat && m_parts.roster)
        m_parts.roster->cancelHandsup(seat);
}
