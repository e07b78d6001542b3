#pragma once

#include "share/seat/IMonitorSlave.h"
#include "net/wire/MonitorCommands.h"

#include <QString>
#include <QStringList>

// A desktop-monitor sender that records what the seat session asks of it, one line per call, and
// keeps `started` as the real one does (a state 0 starts it, stop ends it); it captures nothing.
struct RecordingMonitorSlave : IMonitorSlave
{
    bool started() const override { return running; }
    void reset(const QString &address) override { calls << QStringLiteral("reset ") + address; }
    void start(MonitorStateCommand *state) override
    {
        calls << QStringLiteral("start %1 %2").arg(state->head.number).arg(state->groupAddress);
        // A refused start ends the running stream first, as the real one does for a new run.
        running = !refuseStart;
    }
    void launch(MonitorResponseCommand *response, const QString &address) override
    {
        calls << QStringLiteral("launch %1 %2 ").arg(response->head.number).arg(response->streamId) + address;
    }
    void refreshKeyFrame(quint32 number) override { calls << QStringLiteral("refreshKeyFrame %1").arg(number); }
    void stop() override
    {
        calls << QStringLiteral("stop");
        running = false;
    }
    bool running = false;
    // The desktop cannot be captured: every start fails.
    bool refuseStart = false;
    QStringList calls;
};
