#pragma once

#include "classroom/central/roster/SeatDialogBase.h"

#include <QSqlDatabase>

// The name-change dialog of one seat: its log of requested names, ignoring the open request, and
// renaming the seat to a requested name (in its row, on every seat and in the session's history).
class NameEdit_SubPageVModel : public SeatDialogBase
{
    Q_OBJECT
public:
    explicit NameEdit_SubPageVModel(QObject *parent = nullptr) : SeatDialogBase(parent) {}

    void setDatabase(const QSqlDatabase &db) { m_db = db; }

    Q_INVOKABLE void ignoreActiveNameEdit();
    // Index 0 with an open request accepts it (code 34); any index in the log renames the seat
    // to that entry's name.
    Q_INVOKABLE void useActiveNameEdit(int index);

private:
    void renameSeat(CentralSeat_VModel *seat, const QString &name);
    QSqlDatabase database() const;

    QSqlDatabase m_db;
};
