// Receives one RTP stream from a multicast group through the program's own receive path (the UDP
// transport, the receive hub and the stream's receive driver) and shows its pictures the way the
// pages do: the stream player ("player": paced by its media clock; without a speaker its sound is
// dropped) or the share presenter ("presenter": as fast as it decodes) decodes them, and
// YUV420_Render puts each one on a video surface straight from the decoded buffer. Each picture
// is kept until the next one was shown and must then still hold what it held when it was shown.
// Prints "ready" once it listens and one JSON line of what it showed when no picture came for
// IDLE ms.
//   usage: rtp_stream_viewer player|presenter GROUP PORT SSRC [IDLE_MS [DEADLINE_MS]]
#include "media/codec/RawVideoFrame.h"
#include "media/receive/RtpPackManager.h"
#include "media/receive/RtpStreamReceiver.h"
#include "media/render/YUV420_Render.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/stream/DecodedFrame.h"
#include "media/stream/RtpPlayer.h"
#include "media/stream/ScreenSharePresenter.h"
#include "net/udp/TransUdper.h"
#include "platform/ProcessExit.h"

#include <QAbstractVideoSurface>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QVideoSurfaceFormat>

#include <cstdio>
#include <memory>

namespace {

QtMessageHandler previousHandler = nullptr;

void quietDebug(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if ((type != QtDebugMsg || !qEnvironmentVariable("VIEWER_DEBUG").isEmpty()) && previousHandler)
        previousHandler(type, context, text);
}

quint64 fnv(const unsigned char *data, int size)
{
    quint64 h = 1469598103934665603ULL;
    for (int i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ULL;
    return h;
}

// The QML VideoOutput's part: it takes the frames and remembers what the last one showed.
class CountingSurface : public QAbstractVideoSurface
{
public:
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        return type == QAbstractVideoBuffer::NoHandle ? QList<QVideoFrame::PixelFormat>{QVideoFrame::Format_YUV420P}
                                                      : QList<QVideoFrame::PixelFormat>{};
    }
    bool start(const QVideoSurfaceFormat &format) override
    {
        if (format.frameWidth() > 0)
            ++starts;
        return QAbstractVideoSurface::start(format);
    }
    bool present(const QVideoFrame &frame) override
    {
        QVideoFrame f(frame);
        if (!f.map(QAbstractVideoBuffer::ReadOnly))
            return false;
        // Distinct coarse luma values over the picture: a test pattern has many, a fill one.
        colours.clear();
        for (int y = 0; y < f.height(); y += 8)
            for (int x = 0; x < f.width(); x += 8)
                colours.insert(f.bits()[y * f.bytesPerLine() + x] & 0xF0);
        f.unmap();
        ++frames;
        return true;
    }
    int starts = 0;
    int frames = 0;
    QSet<int> colours;
};

// Shows pictures and keeps the last one until the next was shown.
struct Shower
{
    YUV420_Render *render = nullptr;
    std::unique_ptr<RawVideoFrame> heldPicture;
    std::unique_ptr<DecodedFrame> heldDecoded;
    quint64 heldSum = 0;
    int shown = 0;
    int changedWhileHeld = 0;
    int width = 0;
    int height = 0;
    QElapsedTimer lastShown;

    const RawVideoFrame *held() const
    {
        return heldDecoded ? heldDecoded->picture.get() : heldPicture.get();
    }
    void show(const RawVideoFrame *p)
    {
        if (const RawVideoFrame *before = held()) {
            if (fnv(before->data, before->size) != heldSum)
                ++changedWhileHeld;
        }
        render->render(p->width, p->height,
                       QByteArray::fromRawData(reinterpret_cast<const char *>(p->data), p->size));
        heldSum = fnv(p->data, p->size);
        width = p->width;
        height = p->height;
        ++shown;
        lastShown.restart();
    }
    void take(RawVideoFrame *p)
    {
        show(p);
        heldDecoded.reset();
        heldPicture.reset(p); // the previous picture goes only now
    }
    void take(DecodedFrame *d)
    {
        show(d->picture.get());
        heldPicture.reset();
        heldDecoded.reset(d);
    }
};

} // namespace

static int runNode(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5 || (args[1] != "player" && args[1] != "presenter")) {
        std::fprintf(stderr, "usage: rtp_stream_viewer player|presenter GROUP PORT SSRC [IDLE_MS [DEADLINE_MS]]\n");
        return 64;
    }
    const bool usePlayer = args[1] == "player";
    const QString group = args[2];
    const quint16 port = quint16(args[3].toUInt());
    const quint32 ssrc = args[4].toUInt(nullptr, 0);
    const qint64 idleMs = args.size() > 5 ? args[5].toLongLong() : 3000;
    const qint64 deadlineMs = args.size() > 6 ? args[6].toLongLong() : 60000;
    previousHandler = qInstallMessageHandler(quietDebug);

    TransUdper udper(true);
    udper.payloadSize = RtpConst::PayloadSize;
    udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), port, 0, false);
    RtpPackManager hub;
    hub.setUdper(&udper);
    RtpStreamReceiver receiver(&hub);
    RtpStreamReceiver::Config config;
    config.ssrc = ssrc;
    config.group = group;
    config.payloadSize = RtpConst::PayloadSize;
    config.audio = true;

    QElapsedTimer clock;
    clock.start();
    while (udper.boundPort() == 0 && clock.elapsed() < 5000)
        QThread::msleep(5);
    if (udper.boundPort() == 0 || !receiver.start(config)) {
        std::fprintf(stderr, "receiver did not start\n");
        return 1;
    }

    CountingSurface surface;
    YUV420_Render render;
    render.setVideoSurface(&surface);
    Shower shower;
    shower.render = &render;
    RtpPlayer player;
    ScreenSharePresenter presenter;
    if (usePlayer) {
        QObject::connect(&player, &RtpPlayer::presented, &player, [&] {
            while (RawVideoFrame *p = player.takeFrame())
                shower.take(p);
        }, Qt::QueuedConnection);
        player.setSources(receiver.videoFrames(), receiver.videoStore(), receiver.audioFrames(), receiver.audioStore(),
                          1, 48000, 1);
        player.start(false);
    } else {
        QObject::connect(&presenter, &ScreenSharePresenter::presented, &presenter, [&] {
            while (DecodedFrame *d = presenter.takeFrame())
                shower.take(d);
        }, Qt::QueuedConnection);
        presenter.start(receiver.videoFrames());
    }
    hub.start(true, true);
    while (!udper.joinedGroups().contains(group) && clock.elapsed() < 5000)
        QThread::msleep(5);
    std::printf("ready\n");
    std::fflush(stdout);

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        const bool quiet = shower.shown > 0 && shower.lastShown.elapsed() > idleMs;
        if (quiet || clock.elapsed() > deadlineMs)
            app.quit();
    });
    watch.start(20);
    app.exec();

    if (usePlayer)
        player.stop();
    else
        presenter.stop();
    hub.stop();
    receiver.stop();
    udper.stop();
    std::printf("{\"mode\": \"%s\", \"shown\": %d, \"width\": %d, \"height\": %d, \"surfaceFrames\": %d, "
                "\"surfaceStarts\": %d, \"colours\": %d, \"changedWhileHeld\": %d}\n",
                usePlayer ? "player" : "presenter", shower.shown, shower.width, shower.height, surface.frames,
                surface.starts, int(surface.colours.size()), shower.changedWhileHeld);
    return shower.shown > 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    // Ends as the program does, once everything of the run has ended.
    ProcessExit::leave(runNode(argc, argv));
}
