#pragma once

#include "classroom/seat/standin/StandInCalls.h"
#include "media/player/MediaPlayer.h"

#include <QObject>

class SyncVideoStateCommand;

// Stand-in for the synchronised video player on the seat.
class VideoSyncPresentModule : public QObject, public StandInCalls
{
    Q_OBJECT
    Q_PROPERTY(MediaPlayer *player READ player CONSTANT)
public:
    using QObject::QObject;
    ~VideoSyncPresentModule() override { m_player.close(); }
    // The file player whose speaker the console binds to the audio device list.
    MediaPlayer *player() { return &m_player; }
    void toState(SyncVideoStateCommand *) { note(QStringLiteral("toState")); }
    void onFileAppended(quint32 number, quint32 fileId) { note(QStringLiteral("onFileAppended %1 %2").arg(number).arg(fileId)); }
    void stop() { note(QStringLiteral("stop")); }

private:
    MediaPlayer m_player;
};
