#pragma once

#include "media/receive/RtpPackManager.h"
#include "net/udp/TransUdper.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/stream/VideoReceiveStream.h"

#include <QSize>
#include <QString>

// One end that receives a seat's stream on its own port, as the central or a presenting seat
// does: a transport, its hub and a receive chain that counts the pictures it decodes and keeps
// the size of the last one.
struct StreamWatcher
{
    explicit StreamWatcher(quint16 port)
    {
        udper.setWatchAdapters(false);
        udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), port, 0, true);
        hub.setUdper(&udper);
        QObject::connect(&stream, &VideoReceiveStream::receiveFrame, [this](int w, int h, const QByteArray &) {
            size = QSize(w, h);
        });
    }
    ~StreamWatcher()
    {
        stream.stop();
        hub.stop();
        udper.stop();
    }
    bool start(quint32 ssrc, const QString &group)
    {
        VideoReceiveStream::Config config;
        config.activityNumber = 7;
        config.ssrc = ssrc;
        config.payloadSize = WireConst::MediaPayloadSize;
        config.group = group;
        return stream.start(config);
    }
    int pictures() const { return stream.presentedCount(); }

    TransUdper udper{true};
    RtpPackManager hub;
    VideoReceiveStream stream{&hub, &udper, [](std::unique_ptr<RtpReportCommand> &) { return false; }};
    QSize size;
};
