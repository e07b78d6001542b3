#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QObject>

class SyncVideoStateCommand;

// Stand-in for the synchronised video player on the seat.
class VideoSyncPresentModule : public QObject, public StandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void toState(SyncVideoStateCommand *) { note(QStringLiteral("toState")); }
    void onFileAppended(quint32 number, quint32 fileId) { note(QStringLiteral("onFileAppended %1 %2").arg(number).arg(fileId)); }
    void stop() { note(QStringLiteral("stop")); }
};
