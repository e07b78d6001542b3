#pragma once

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/session/ISessionActivity.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/WireConst.h"

#include <QString>
#include <QStringList>

// The central's desktop monitoring as the session reaches it: it takes the seats' 121 as the
// real one does and records each call as one line.
struct RecordingMonitorMaster : ISessionActivity
{
    void takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes) override
    {
        routes.on<MonitorRequestCommand>(WireConst::MonitorRequest, [this](CentralSeat_VModel *seat, MonitorRequestCommand *request) {
            calls << QStringLiteral("toRequest %1 %2 %3").arg(seat->row()).arg(seat->column()).arg(request->head.type);
        });
    }
    void sessionEnded() override { calls << QStringLiteral("stop"); }
    QStringList calls;
};
