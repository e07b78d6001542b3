#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QObject>

class RtpPeerCommand;
class VideoLiveSessionCommand;

// Stand-in for the central's live media shown on the seat.
class VideoLivePresentModule : public QObject, public StandInCalls
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    using QObject::QObject;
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
    bool m_started = false;
    quint32 activity = 0;
};
