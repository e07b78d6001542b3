#pragma once

#include "classroom/central/standin/CentralStandInCalls.h"

#include <QObject>

// Stand-in for the live video broadcast: the operations the central session calls, recorded.
class VideoLiveModule : public QObject, public CentralStandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void setMulticastIp(const QString &ip) { note(QStringLiteral("setMulticastIp ") + ip); }
    void stop() { note(QStringLiteral("stop")); }
};
