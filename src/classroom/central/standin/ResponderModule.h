#pragma once

#include "classroom/central/CentralSeat_VModel.h"
#include "classroom/central/standin/CentralStandInCalls.h"
#include "net/BasicCommand.h"

#include <QObject>

// Stand-in for the responder activity: the operations the central session calls, recorded.
class ResponderModule : public QObject, public CentralStandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void onSeatRank(CentralSeat_VModel *tile, BasicCommand *command)
    {
        note(QStringLiteral("onSeatRank %1 %2 %3").arg(tile->row()).arg(tile->column()).arg(command->head.type));
    }
    void stop() { note(QStringLiteral("stop")); }
};
