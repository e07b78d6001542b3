#pragma once

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/session/ISessionActivity.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/WireConst.h"

#include <QString>
#include <QStringList>

// The central's camera monitoring as the session reaches it: it takes the seats' 176 as the real
// one does and records each call as one line.
struct RecordingCameraMaster : ISessionActivity
{
    void takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes) override
    {
        routes.on<CameraRequestCommand>(WireConst::CameraRequest, [this](CentralSeat_VModel *seat, CameraRequestCommand *request) {
            calls << QStringLiteral("toRequest %1 %2 %3").arg(seat->row()).arg(seat->column()).arg(request->head.type);
        });
    }
    void sessionEnded() override { calls << QStringLiteral("stop"); }
    QStringList calls;
};
