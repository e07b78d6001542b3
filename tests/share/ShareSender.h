#pragma once

#include "FakeScreenGrabber.h"

#include "media/capture/DesktopCapturer.h"
#include "media/rtp/FrameRateController.h"
#include "share/stream/DesktopCaptureLoop.h"
#include "share/stream/VideoSendStream.h"

#include <QTimer>

// A desktop stream of a 320 x 240 fake monitor to a group on the loopback, as the central sends
// it, with a retransmission server. Its grey level changes every 20 ms between `low` and `high`.
struct ShareSender
{
    ShareSender(int low = 0, int high = 220)
        : capturer([this] { return std::make_unique<FakeScreenGrabber>(320, 240, &screen); })
    {
        capturer.open(1920, 1080, true);
        capturer.setSkipUnchanged(true);
        painting.setInterval(20);
        screen.grey = low;
        QObject::connect(&painting, &QTimer::timeout, [this, low, high] {
            screen.grey = low + (screen.grey.load() - low + 9) % qMax(1, high - low);
            screen.changed = true;
        });
    }
    ~ShareSender()
    {
        loop.stop();
        stream.stop();
        ring.clear();
    }
    bool start(quint32 ssrc, const QString &group, quint16 port)
    {
        VideoSendStream::Config config;
        config.rawRing = &ring;
        config.rate = &rate;
        config.ssrc = ssrc;
        config.width = 320;
        config.height = 240;
        config.bitrate = 300;
        config.bindAddress = QStringLiteral("127.0.0.1");
        config.destination = group;
        config.destinationPort = port;
        if (!stream.start(config))
            return false;
        loop.start(&capturer, &ring, &rate, stream.signal());
        painting.start();
        return true;
    }

    FakeScreenGrabber::State screen;
    DesktopCapturer capturer;
    FrameRateController rate;
    RingQueue<RawVideoFrame> ring{5};
    VideoSendStream stream;
    DesktopCaptureLoop loop;
    QTimer painting;
};
