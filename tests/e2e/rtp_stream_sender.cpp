// Sends a lavfi test pattern (from an ffmpeg child process, raw I420 on its stdout) and a 440 Hz
// sine as one RTP stream to a multicast group, through the real encoders, sender and stores, paced
// by the frame-rate controller the way a capture loop is. With --nack PORT it also serves
// retransmission requests from its stores on that port, and stays LINGER ms (--linger, default
// 3000) after the last frame so that late requests are answered; before the first frame it waits
// for the file named by --go to appear and then --lead MS, so that receivers can link first.
// Prints one JSON line of what it sent.
//   usage: rtp_stream_sender [--nack PORT] [--linger MS] [--lead MS] [--go FILE] GROUP PORT FRAMES [WIDTH HEIGHT]
#include "media/codec/PcmChunk.h"
#include "media/codec/RawVideoFrame.h"
#include "media/codec/Rtp_AudioEncoder.h"
#include "media/codec/Rtp_VideoEncoder.h"
#include "media/nack/RtpNackHostWorker.h"
#include "media/rtp/FrameRateController.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpDistributer.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/base/WorkSignal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>

namespace {

constexpr int AudioRate = 48000;
constexpr int AudioChunkMs = 20;

PcmChunk *sineChunk(qint64 &sample, double pts)
{
    const int samples = AudioRate * AudioChunkMs / 1000;
    auto *chunk = new PcmChunk(samples * 2);
    chunk->pts = pts;
    chunk->samples = samples;
    auto *out = reinterpret_cast<qint16 *>(chunk->data);
    for (int i = 0; i < samples; ++i, ++sample)
        out[i] = qint16(12000 * std::sin(2 * M_PI * 440.0 * double(sample) / AudioRate));
    return chunk;
}

template <typename T>
bool pushWaiting(RingQueue<T> &ring, T *item, WorkSignal &signal, const QElapsedTimer &clock, qint64 deadline)
{
    while (!ring.push(item)) {
        if (clock.elapsed() > deadline) {
            delete item;
            return false;
        }
        signal.waitFor(signal.generation(), std::chrono::milliseconds(5));
    }
    signal.notify();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    int nackPort = -1;
    qint64 linger = 3000;
    qint64 lead = 0;
    QString goFile;
    for (;;) {
        const int at = args.indexOf(QRegularExpression("--nack|--linger|--lead|--go"));
        if (at < 0 || at + 1 >= args.size())
            break;
        if (args[at] == "--nack")
            nackPort = args[at + 1].toInt();
        else if (args[at] == "--linger")
            linger = args[at + 1].toLongLong();
        else if (args[at] == "--go")
            goFile = args[at + 1];
        else
            lead = args[at + 1].toLongLong();
        args.erase(args.begin() + at, args.begin() + at + 2);
    }
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: rtp_stream_sender [--nack PORT] [--linger MS] [--lead MS] [--go FILE] GROUP PORT FRAMES [WIDTH HEIGHT]\n");
        return 64;
    }
    const QString group = args[1];
    const quint16 port = quint16(args[2].toUInt());
    const int frames = args[3].toInt();
    const int width = args.size() > 5 ? args[4].toInt() : 320;
    const int height = args.size() > 5 ? args[5].toInt() : 240;
    const int frameSize = RawVideoFrame::i420Size(width, height);

    QProcess source;
    source.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                            QString("testsrc=size=%1x%2:rate=25").arg(width).arg(height), "-frames:v",
                            QString::number(frames), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"});
    if (!source.waitForStarted(5000)) {
        std::fprintf(stderr, "ffmpeg did not start\n");
        return 1;
    }

    WorkSignal signal;
    FrameRateController rate;
    rate.reset(3, 25, 20);
    RingQueue<RawVideoFrame> pictures(8);
    RingQueue<PcmChunk> sound(50);
    RtpPacketRing packetLists(10);
    RtpAudioRing audioPackets(100);
    Rtp_VideoStock videoStore;
    Rtp_AudioStock audioStore;
    videoStore.start(RtpConst::PayloadSize, RtpConst::StockPermits, 0, RtpConst::StockTimeout1,
                     RtpConst::StockTimeout2, 0);
    audioStore.start(RtpConst::StockPermits, 0, RtpConst::StockTimeout1, RtpConst::StockTimeout2, 0);
    QSemaphore permits(RtpConst::StockPermits);

    Rtp_VideoEncoder video;
    video.setQueues(&pictures, &packetLists, &signal);
    const int bitrate = int(std::ceil(double(width) * height / 1024 * 2.0));
    Rtp_AudioEncoder audio;
    audio.setQueues(&sound, &audioPackets, &signal);
    if (!video.start(bitrate, 1000, width, height, 0, RtpConst::PayloadSize) || !audio.start(AudioRate, 1, 1)) {
        std::fprintf(stderr, "encoder did not open\n");
        return 1;
    }
    RtpDistributer sender;
    sender.setSources(&videoStore, &packetLists, &rate, &permits, 8);
    sender.setAudioSources(&audioStore, &audioPackets);
    sender.setSignal(&signal);
    sender.setTargets(group, port, group, port, true);
    sender.start("0.0.0.0");
    std::unique_ptr<RtpNackHostWorker> server;
    if (nackPort >= 0) {
        server = std::make_unique<RtpNackHostWorker>();
        server->setSources(&videoStore, &audioStore, &permits);
        server->start("0.0.0.0", quint16(nackPort), 1);
        // Receivers link to the server before the first (key) frame: for LEAD ms, or until the
        // file named by --go appears (at most 30 s).
        QElapsedTimer waited;
        waited.start();
        while (!goFile.isEmpty() && !QFile::exists(goFile) && waited.elapsed() < 30000)
            QThread::msleep(20);
        std::fprintf(stderr, "nack listening %u\n", unsigned(server->port()));
        QThread::msleep(ulong(lead));
    }
    // Sound and pictures of one stream share its identifier, as the live broadcast sends them.
    const quint32 ssrc = 0x4b455354;
    video.launch(ssrc);
    audio.launch(ssrc);

    QElapsedTimer clock;
    clock.start();
    const qint64 deadline = 60000;
    qint64 sample = 0;
    double audioPts = 0;
    int fed = 0;
    QByteArray buffer;
    qint64 due = 0;
    bool ok = true;
    while (fed < frames && ok) {
        // ffmpeg may stall for seconds on a loaded machine; only a long silence ends the stream early.
        while (buffer.size() < frameSize && (source.bytesAvailable() > 0 || source.waitForReadyRead(10000)))
            buffer += source.read(frameSize - buffer.size());
        if (buffer.size() < frameSize)
            break;
        const qint64 now = clock.elapsed();
        if (now < due)
            QThread::msleep(ulong(due - now));
        auto *picture = new RawVideoFrame(frameSize);
        std::memcpy(picture->data, buffer.constData(), size_t(frameSize));
        buffer.clear();
        picture->width = width;
        picture->height = height;
        const double pts = double(clock.elapsed());
        picture->pts = pts;
        // The ring owns the picture from here on.
        ok = pushWaiting(pictures, picture, signal, clock, deadline);
        ++fed;
        // Sound up to the picture's time, in 20 ms chunks.
        while (ok && audioPts <= pts) {
            ok = pushWaiting(sound, sineChunk(sample, audioPts), signal, clock, deadline);
            audioPts += AudioChunkMs;
        }
        due = qint64(pts) + rate.interval();
    }
    source.waitForFinished(5000);

    // Let everything queued reach the wire.
    while (clock.elapsed() < deadline
           && (sender.framesSent() < video.framesEncoded() || video.framesEncoded() < fed || !pictures.isEmpty()
               || !sound.isEmpty() || !audioPackets.isEmpty() || sender.audioPacketsTaken() < audio.packetsMade()))
        signal.waitFor(signal.generation(), std::chrono::milliseconds(5));
    // The sound encoder may have taken the last chunk without having made its packet yet, which
    // the wait above cannot see: once it has stopped, every packet it made is counted, and the
    // sender takes them all.
    audio.stop();
    while (clock.elapsed() < deadline && sender.audioPacketsTaken() < audio.packetsMade())
        signal.waitFor(signal.generation(), std::chrono::milliseconds(5));

    if (server) {
        // Receivers still ask for the last frames and the sound that was never sent at once.
        const qint64 until = clock.elapsed() + linger;
        while (clock.elapsed() < until)
            QThread::msleep(20);
    }
    const bool netError = sender.netError();
    const int profile = video.x264().streamProfile();
    const int constraints = video.x264().streamConstraints();
    video.stop();
    audio.stop();
    sender.stop();
    if (server)
        server->stop();
    std::printf("{\"frames\": %d, \"encoded\": %d, \"framesSent\": %d, \"keyFrames\": %d, \"audioPackets\": %d, "
                "\"audioSent\": %d, \"videoPackets\": %d, \"profile\": %d, \"constraints\": %d, \"netError\": %s}\n",
                fed, video.framesEncoded(), sender.framesSent(), video.keyFrames(), audio.packetsMade(),
                sender.audioPacketsSent(), sender.videoPacketsSent(), profile, constraints, netError ? "true" : "false");
    return ok && fed == frames && !netError ? 0 : 1;
}
