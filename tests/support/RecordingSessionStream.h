#pragma once

#include "classroom/central/session/ISessionStream.h"

#include <QString>
#include <QStringList>

// A session stream module that records what the central session asks of it, one line per call.
struct RecordingSessionStream : ISessionStream
{
    void setMulticastIp(const QString &address) override { calls << QStringLiteral("setMulticastIp ") + address; }
    void stop() override { calls << QStringLiteral("stop"); }
    QStringList calls;
};
