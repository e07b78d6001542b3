#pragma once

#include "classroom/seat/standin/StandInCalls.h"
#include "media/stream/RtpPlayer.h"

#include <QObject>

class RtpPeerCommand;
class VideoLiveSessionCommand;

// Stand-in for the central's live media shown on the seat.
class VideoLivePresentModule : public QObject, public StandInCalls
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(RtpPlayer *rtpPlayer READ rtpPlayer CONSTANT)
public:
    using QObject::QObject;
    // The stream player whose speaker the console binds to the audio device list.
    RtpPlayer *rtpPlayer() { return &m_rtpPlayer; }
    bool started() const { return m_started; }
    quint32 activityNumber() const { return activity; }
    void start(quint32 number, quint16 a, quint16 b)
    {
        activity = number;
        m_started = true;
        note(QStringLiteral("start %1 %2 %3").arg(number).arg(a).arg(b));
        emit startedChanged();
    }
    void launchSession(VideoLiveSessionCommand *) { note(QStringLiteral("launchSession")); }
    void assignPeer(RtpPeerCommand *) { note(QStringLiteral("assignPeer")); }
    void stop()
    {
        note(QStringLiteral("stop"));
        m_started = false;
        emit startedChanged();
    }
signals:
    void startedChanged();

private:
    RtpPlayer m_rtpPlayer;
    bool m_started = false;
    quint32 activity = 0;
};
