#pragma once

#include "classroom/central/CentralSeat_VModel.h"
#include "classroom/central/standin/CentralStandInCalls.h"
#include "net/BasicCommand.h"

#include <QObject>

// Stand-in for the sign-in activity: the operations the central session calls, recorded.
class SignInModule : public QObject, public CentralStandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void onSeatSignedIn(CentralSeat_VModel *tile, BasicCommand *command)
    {
        note(QStringLiteral("onSeatSignedIn %1 %2 %3").arg(tile->row()).arg(tile->column()).arg(command->head.type));
    }
    void stop() { note(QStringLiteral("stop")); }
    void reset() { note(QStringLiteral("reset")); }
};
