#include "classroom/central/roster/SeatDialogBase.h"

#include "classroom/central/roster/MemberPart.h"
#include "core/MenuArgPart.h"

void SeatDialogBase::componentLoad()
{
    if (!m_parts.complete())
        m_parts = CentralParts::fromEngine(this);
}

void SeatDialogBase::tryActive()
{
    if (!m_parts.menuArg || !m_parts.roster)
        return;
    const qlonglong seatId = m_parts.menuArg->editSeatId();
    if (seatId <= 0)
        return;
    for (CentralSeat_VModel *seat : m_parts.roster->seatList()) {
        if (seat->id() == seatId) {
            m_activeSeat = seat;
            emit activeSeatChanged();
            return;
        }
    }
}
