#pragma once

#include "classroom/central/standin/CentralStandInCalls.h"
#include "net/wire/BasicCommand.h"

#include <QObject>

// Stand-in for desktop monitoring: the operations the central session calls, recorded.
class MonitorMasterModule : public QObject, public CentralStandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void toRequest(int row, int column, BasicCommand *command)
    {
        note(QStringLiteral("toRequest %1 %2 %3").arg(row).arg(column).arg(command->head.type));
    }
    void stop() { note(QStringLiteral("stop")); }
};
