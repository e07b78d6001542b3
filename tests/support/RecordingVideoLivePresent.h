#pragma once

#include "share/seat/IVideoLivePresent.h"

#include <QString>
#include <QStringList>

// A live video player that records what the seat session asks of it, one line per call, and keeps
// `started` and the activity number as the real one does; it joins no stream.
struct RecordingVideoLivePresent : IVideoLivePresent
{
    bool started() const override { return running; }
    quint32 activityNumber() const override { return activity; }
    void start(quint32 number, quint16 payloadSize, quint16 seatCount) override
    {
        calls << QStringLiteral("start %1 %2 %3").arg(number).arg(payloadSize).arg(seatCount);
        if (running)
            return;
        running = true;
        activity = number;
    }
    void launchSession(VideoLiveSessionCommand *) override { calls << QStringLiteral("launchSession"); }
    void assignPeer(RtpPeerCommand *) override { calls << QStringLiteral("assignPeer"); }
    void stop() override
    {
        calls << QStringLiteral("stop");
        running = false;
    }
    bool running = false;
    quint32 activity = 0;
    QStringList calls;
};
