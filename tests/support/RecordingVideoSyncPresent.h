#pragma once

#include "share/seat/IVideoSyncPresent.h"
#include "net/wire/StreamCommands.h"

#include <QString>
#include <QStringList>

// The seat's synchronised video as the seat session drives it, recorded one line per call.
struct RecordingVideoSyncPresent : IVideoSyncPresent
{
    void toState(SyncVideoStateCommand *state) override
    {
        calls << QStringLiteral("toState %1 %2").arg(state->identity).arg(state->position);
    }
    void onFileAppended(quint32 number, quint32 identity, bool failed) override
    {
        calls << QStringLiteral("onFileAppended %1 %2 %3").arg(number).arg(identity).arg(int(failed));
    }
    void stop() override { calls << QStringLiteral("stop"); }
    void onHostClock(qint64 hostClock) override { calls << QStringLiteral("onHostClock %1").arg(hostClock); }

    QStringList calls;
};
