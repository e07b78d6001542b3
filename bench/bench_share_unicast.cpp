// bench-libs: share media net core platform
// The anchor of bench_share.sh: the desktop of the X server in DISPLAY sent the way the usual
// desktop-sharing tools reach several viewers, as one unicast stream per viewer. The capture,
// encoder, bitrate (factor 1.5) and packets are the share's own; each packet goes to every viewer
// in turn. Prints one line when done:
//   unicast viewers <n> frames <encoded> packets <sent> bytes <sent>
//   bench_share_unicast SECONDS PORT ADDRESS...
#include "media/capture/DesktopCapturer.h"
#include "media/codec/Rtp_VideoEncoder.h"
#include "media/rtp/FrameRateController.h"
#include "media/rtp/RtpPacketList.h"
#include "net/base/WorkSignal.h"
#include "share/stream/DesktopCaptureLoop.h"
#include "share/stream/StreamBitrate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: bench_share_unicast SECONDS PORT ADDRESS...\n");
        return 64;
    }
    const qint64 seconds = args[1].toLongLong();
    const quint16 port = quint16(args[2].toUInt());
    std::vector<QHostAddress> viewers;
    for (int i = 3; i < args.size(); ++i)
        viewers.emplace_back(args[i]);

    DesktopCapturer capturer;
    if (!capturer.open(1920, 1080, true)) {
        std::fprintf(stderr, "no desktop to capture\n");
        return 1;
    }
    capturer.setSkipUnchanged(true);
    FrameRateController rate;
    rate.reset(3, 25, 20);
    WorkSignal signal;
    RingQueue<RawVideoFrame> pictures(5);
    RtpPacketRing lists(5);
    Rtp_VideoEncoder encoder;
    encoder.setQueues(&pictures, &lists, &signal);
    if (!encoder.start(StreamBitrate::kbits(capturer.width(), capturer.height(), StreamBitrate::NormalFactor), 1000,
                       capturer.width(), capturer.height(), 0, 1022)) {
        std::fprintf(stderr, "encoder refused\n");
        return 1;
    }
    encoder.launch(0x5EED);
    DesktopCaptureLoop loop;
    loop.start(&capturer, &pictures, &rate, &signal);

    QUdpSocket socket;
    qint64 packets = 0;
    qint64 bytes = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        const std::uint64_t seen = signal.generation();
        std::unique_ptr<RtpPacketList> list(lists.pop());
        if (!list) {
            signal.waitFor(seen, std::chrono::milliseconds(5));
            continue;
        }
        signal.notify();
        for (const auto &packet : list->packets) {
            for (const QHostAddress &viewer : viewers) {
                const qint64 sent = socket.writeDatagram(reinterpret_cast<const char *>(packet->buffer),
                                                         packet->wireLength(), viewer, port);
                if (sent > 0) {
                    ++packets;
                    bytes += sent;
                }
            }
        }
    }
    loop.stop();
    encoder.stop();
    pictures.clear();
    lists.clear();
    std::printf("unicast viewers %d frames %d packets %lld bytes %lld\n", int(viewers.size()), encoder.framesEncoded(),
                static_cast<long long>(packets), static_cast<long long>(bytes));
    return 0;
}
