#pragma once

#include "share/seat/ICameraSlave.h"
#include "net/wire/CameraCommands.h"

#include <QString>
#include <QStringList>

// A camera sender that records what the seat session asks of it, one line per call, and keeps
// `started` as the real one does (a state above 0 starts it, a negative one and stop end it); it
// opens no camera.
struct RecordingCameraSlave : ICameraSlave
{
    bool started() const override { return running; }
    void reset(const QString &address) override { calls << QStringLiteral("reset ") + address; }
    void queryCameras(quint32 number) override { calls << QStringLiteral("queryCameras %1").arg(number); }
    void reportCameras() override { calls << QStringLiteral("reportCameras"); }
    void changeState(CameraStateCommand *state) override
    {
        calls << QStringLiteral("changeState %1").arg(state->state);
        running = state->state > 0;
    }
    void launch(CameraResponseCommand *, const QString &address) override { calls << QStringLiteral("launch ") + address; }
    void applyFocus(CameraFocusCommand *) override { calls << QStringLiteral("applyFocus"); }
    void clearFocus() override { calls << QStringLiteral("clearFocus"); }
    void refreshKeyFrame(quint32 number) override { calls << QStringLiteral("refreshKeyFrame %1").arg(number); }
    void stop() override
    {
        calls << QStringLiteral("stop");
        running = false;
    }
    bool running = false;
    QStringList calls;
};
