#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QObject>

class CameraFocusCommand;
class CameraResponseCommand;
class CameraStateCommand;

// Stand-in for the seat's camera sent to the central: keeps `started`, opens no camera.
class CameraSlaveModule : public QObject, public StandInCalls
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    using QObject::QObject;
    bool started() const { return m_started; }
    void changeState(CameraStateCommand *command);
    void launch(CameraResponseCommand *, const QString &address) { note(QStringLiteral("launch ") + address); }
    void queryCameras(quint32 number) { note(QStringLiteral("queryCameras %1").arg(number)); }
    void reportCameras() { note(QStringLiteral("reportCameras")); }
    void applyFocus(CameraFocusCommand *) { note(QStringLiteral("applyFocus")); }
    void clearFocus() { note(QStringLiteral("clearFocus")); }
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
