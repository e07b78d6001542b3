#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QObject>

class RtpPeerCommand;

// Stand-in for the shared screen or camera shown on the seat: keeps `started`, shows nothing.
class SharePresentModule : public QObject, public StandInCalls
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    using QObject::QObject;
    bool started() const { return m_started; }
    void start(quint32 number, quint32 value, quint16 port, quint32 group, quint16 presentation)
    {
        note(QStringLiteral("start %1 %2 %3 %4 %5").arg(number).arg(value).arg(port).arg(group).arg(presentation));
        if (m_started)
            return;
        m_started = true;
        emit startedChanged();
    }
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
};
