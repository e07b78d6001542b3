#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QObject>

class MonitorResponseCommand;
class MonitorStateCommand;

// Stand-in for the seat's desktop sent to the central: keeps `started`, captures nothing.
class MonitorSlaveModule : public QObject, public StandInCalls
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    using QObject::QObject;
    bool started() const { return m_started; }
    void start(MonitorStateCommand *)
    {
        note(QStringLiteral("start"));
        m_started = true;
        emit startedChanged();
    }
    void launch(MonitorResponseCommand *, const QString &address) { note(QStringLiteral("launch ") + address); }
    void refreshKeyFrame(quint32 streamId) { note(QStringLiteral("refreshKeyFrame %1").arg(streamId)); }
    void reset(const QString &address) { note(QStringLiteral("reset ") + address); }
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
