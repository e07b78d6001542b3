#pragma once

#include "classroom/central/CentralSeat_VModel.h"
#include "classroom/central/standin/CentralStandInCalls.h"
#include "net/BasicCommand.h"

#include <QObject>

// Stand-in for the vote activity: the operations the central session calls, recorded.
class VoteModule : public QObject, public CentralStandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void onSeatAnswer(CentralSeat_VModel *tile, BasicCommand *command)
    {
        note(QStringLiteral("onSeatAnswer %1 %2 %3").arg(tile->row()).arg(tile->column()).arg(command->head.type));
    }
    void onSeatRank(CentralSeat_VModel *tile, BasicCommand *command)
    {
        note(QStringLiteral("onSeatRank %1 %2 %3").arg(tile->row()).arg(tile->column()).arg(command->head.type));
    }
    // Counted, not noted: it runs every 20 ms for the whole session.
    void tick() { ++ticks; }
    int ticks = 0;
    void release() { note(QStringLiteral("release")); }
};
