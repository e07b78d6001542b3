#pragma once

#include "classroom/central/session/IMonitorMaster.h"
#include "net/wire/MonitorCommands.h"

#include <QString>
#include <QStringList>

// The central's desktop monitoring as the session reaches it, recording each call as one line.
struct RecordingMonitorMaster : IMonitorMaster
{
    void toRequest(int row, int column, MonitorRequestCommand *request) override
    {
        calls << QStringLiteral("toRequest %1 %2 %3").arg(row).arg(column).arg(request->head.type);
    }
    void stop() override { calls << QStringLiteral("stop"); }
    QStringList calls;
};
