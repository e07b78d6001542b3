#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QThread>

// Stand-in for the battery and AC line poll: keeps the values a run would have read.
class ReportPowerHelper : public QThread, public StandInCalls
{
    Q_OBJECT
public:
    using QThread::QThread;
    ~ReportPowerHelper() override { wait(5000); }
    void start() { if (!started) { started = true; paused = false; unchanged = true; note(QStringLiteral("start")); } }
    void stop() { if (started) { started = false; note(QStringLiteral("stop")); } }
    void pause() { paused = true; note(QStringLiteral("pause")); }
    void resume() { paused = false; note(QStringLiteral("resume")); }
    int acLineStatus = -1;
    int batteryPercent = 0;
    bool unchanged = true;
    bool started = false;
    bool paused = false;

protected:
    void run() override {}
};
