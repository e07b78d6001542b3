#pragma once

#include "classroom/central/session/CentralParts.h"
#include "classroom/central/roster/CentralSeat_VModel.h"

#include <QObject>
#include <QPointer>

// What the two request dialogs of one seat share: the services and the active seat, the roster
// tile whose record id the seat map put into the page arguments. The tile belongs to the roster
// and goes when the session stops; the dialog holds it so that it reads as none from then on.
class SeatDialogBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CentralSeat_VModel *activeSeat READ activeSeat NOTIFY activeSeatChanged)
public:
    explicit SeatDialogBase(QObject *parent = nullptr) : QObject(parent) {}

    void setParts(const CentralParts &parts) { m_parts = parts; }
    CentralSeat_VModel *activeSeat() const { return m_activeSeat.data(); }

    Q_INVOKABLE void componentLoad();
    // Takes the roster tile of the page arguments' seat id; keeps the current one when the id is
    // 0 or less or no tile has it.
    Q_INVOKABLE void tryActive();

signals:
    void activeSeatChanged();

protected:
    CentralParts m_parts;

private:
    QPointer<CentralSeat_VModel> m_activeSeat;
};
