#pragma once

#include "share/seat/ISharePresent.h"
#include "net/wire/StreamCommands.h"

#include <QString>
#include <QStringList>

// A share presenter that records what the seat session asks of it, one line per call, and keeps
// `started` as the real one does.
struct RecordingSharePresent : ISharePresent
{
    bool started() const override { return running; }
    void start(quint32 number, quint32 ssrc, quint16 payloadSize, quint32 group, quint16 seatCount,
               Sender sender) override
    {
        calls << QStringLiteral("start %1 %2 %3 %4 %5%6")
                     .arg(number)
                     .arg(ssrc)
                     .arg(payloadSize)
                     .arg(group)
                     .arg(seatCount)
                     .arg(sender == Sender::WatchedSeat ? QStringLiteral(" from a seat") : QString());
        running = true;
    }
    void assignPeer(const RtpPeerCommand &peer) override
    {
        calls << QStringLiteral("assignPeer %1 %2").arg(peer.address.toString()).arg(peer.port);
    }
    void stop() override
    {
        calls << QStringLiteral("stop");
        running = false;
    }
    bool running = false;
    QStringList calls;
};
