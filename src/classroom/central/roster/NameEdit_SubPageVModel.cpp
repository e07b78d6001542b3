#include "classroom/central/roster/NameEdit_SubPageVModel.h"

#include "classroom/central/roster/InfoNameEdit_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/SeatDispatchService.h"
#include "core/DbSession.h"
#include "core/StorageGlobal.h"
#include "history/LogGlobal.h"
#include "net/wire/WireConst.h"

#include <QDebug>

QSqlDatabase NameEdit_SubPageVModel::database() const
{
    return m_db.isValid() ? m_db : StorageGlobal::instance().database();
}

void NameEdit_SubPageVModel::ignoreActiveNameEdit()
{
    if (CentralSeat_VModel *seat = activeSeat(); seat && m_parts.roster)
        m_parts.roster->ignoreNameEdit(seat);
}

void NameEdit_SubPageVModel::useActiveNameEdit(int index)
{
    CentralSeat_VModel *seat = activeSeat();
    if (!seat || !m_parts.roster)
        return;
    const QList<InfoNameEdit_VModel *> &log = seat->nameEditLog();
    QString chosen;
    if (seat->nameEdit() && index == 0) {
        seat->setNameEdit(false);
        int number = 0;
        if (InfoNameEdit_VModel *open = seat->openNameEdit()) {
            number = open->cmdNumber();
            open->setCancelTime(m_parts.roster->log()->clockMSecs());
            open->setStatus(3);
            chosen = open->nameContent();
        }
        m_parts.roster->postDirect(seat, WireConst::NameEditAccepted, quint32(number));
    } else if (index >= 0 && index < log.size()) {
        chosen = log.at(index)->nameContent();
    }
    chosen = SeatDispatchService::requestedName(chosen);
    if (!chosen.isEmpty() && chosen != seat->name())
        renameSeat(seat, chosen);
}

void NameEdit_SubPageVModel::renameSeat(CentralSeat_VModel *seat, const QString &name)
{
    seat->setName(name);
    QSqlDatabase db = database();
    if (seat->id() > 0 && db.open()) {
        DbSession session(db);
        session.setOpenClose(false);
        db.transaction();
        if (!session.update(*seat, {QStringLiteral("name")}) || !db.commit()) {
            db.rollback();
            qWarning() << "seat name not stored" << seat->row() << seat->column();
        }
        db.close();
    }
    const SeatPosition position = seat->position();
    m_parts.roster->sendSeatName(position.seatValue(), name, true);
    LogGlobal *log = m_parts.roster->log();
    log->setMember(position, name);
    log->saveTeamChanges();
}
