#pragma once

#include "classroom/central/session/ICameraMaster.h"
#include "net/wire/CameraCommands.h"

#include <QString>
#include <QStringList>

// The central's camera monitoring as the session reaches it, recording each call as one line.
struct RecordingCameraMaster : ICameraMaster
{
    void toRequest(int row, int column, CameraRequestCommand *request) override
    {
        calls << QStringLiteral("toRequest %1 %2 %3").arg(row).arg(column).arg(request->head.type);
    }
    void stop() override { calls << QStringLiteral("stop"); }
    QStringList calls;
};
