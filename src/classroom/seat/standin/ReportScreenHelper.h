#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QString>
#include <QThread>

// Stand-in for the periodic screenshot reporter: keeps its flags and configuration, takes no
// screenshot. uploadedName is what its last run uploaded (empty: none).
class ReportScreenHelper : public QThread, public StandInCalls
{
    Q_OBJECT
public:
    using QThread::QThread;
    ~ReportScreenHelper() override { wait(5000); }
    void start() { if (!started) { started = true; paused = false; note(QStringLiteral("start")); } }
    void stop()
    {
        if (!started)
            return;
        started = false;
        note(QStringLiteral("stop"));
        configured = false;
    }
    void pause() { paused = true; note(QStringLiteral("pause")); }
    void resume() { paused = false; note(QStringLiteral("resume")); }
    void configure(int row, int column, const QString &localFolder, const QString &remoteFolder,
                   const QString &hostAddress, quint16 port)
    {
        if (configured)
            return;
        configured = true;
        folder = localFolder;
        note(QStringLiteral("configure %1 %2 %3 %4 %5").arg(row).arg(column).arg(remoteFolder, hostAddress).arg(port));
    }
    QString uploadedName;
    QString folder;
    bool started = false;
    bool paused = false;
    bool configured = false;

protected:
    void run() override {}
};
