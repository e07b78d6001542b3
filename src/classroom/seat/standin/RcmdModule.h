#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QObject>

// Stand-in for the remote shutdown and restart: records, never powers anything off.
class RcmdModule : public QObject, public StandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void launch(bool shutdown) { note(shutdown ? QStringLiteral("launch shutdown") : QStringLiteral("launch reboot")); }
    void stop() { note(QStringLiteral("stop")); }
};
