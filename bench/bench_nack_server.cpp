// bench-libs: media
// The retransmission server of a 30 fps 1080p stream facing a class: the stream (real x264 at
// 4 Mbit/s, its parity, the sender and its store) runs in a server process; a client process links
// N receivers to it, takes the stream's datagrams and has every receiver ask for 1 % of the data
// packets. The server's CPU, threads and peak memory and the reply latency are measured for 0, 1 and
// 100 receivers; the ratios are against the sender alone (CPU) and against one receiver (latency).
//   usage: bench_nack_server [seconds per run, default 6]
#include "media/codec/X264Encoder.h"
#include "media/nack/NackCallback.h"
#include "media/nack/RtpNackHostWorker.h"
#include "media/nack/RtpNackLinkWorker.h"
#include "media/rtp/FrameRateController.h"
#include "media/rtp/H264Packer.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpDistributer.h"
#include "media/rtp/RtpFrameWriter.h"
#include "media/rtp/Rtp_VideoStock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QUdpSocket>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int Fps = 30;
constexpr int BitrateKbps = 4000;
constexpr int LoopFrames = 60;
constexpr double AskShare = 0.01;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type >= QtCriticalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Encoded frames as NAL units with their start codes, replayed in a loop.
struct EncodedFrame
{
    int kind = 0;
    std::vector<QByteArray> nals;
};

std::vector<EncodedFrame> encodeLoop()
{
    std::vector<EncodedFrame> frames;
    X264Encoder x264;
    if (!x264.open(Width, Height, Fps, LoopFrames, int(BitrateKbps * 1.2), BitrateKbps, true, X264_RC_ABR, 0))
        return frames;
    std::vector<unsigned char> picture(size_t(Width * Height * 3 / 2), 128);
    std::mt19937 noise(5);
    for (int t = 0; t < LoopFrames; ++t) {
        // A panning texture with a block of fresh noise, like a desktop with a playing video.
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                picture[size_t(y * Width + x)] = uchar(((x + 4 * t) * 7 ^ y * 13) + ((x / 32 + y / 32) % 2) * 50);
        for (int y = 200; y < 520; ++y)
            for (int x = 300 + 5 * t; x < 780 + 5 * t; ++x)
                picture[size_t(y * Width + x)] = uchar(noise());
        const int count = x264.encode(picture.data(), int(picture.size()), t * 33);
        if (count <= 0)
            continue;
        EncodedFrame frame;
        frame.kind = x264.outputPicture().i_type;
        for (int i = 0; i < count; ++i)
            frame.nals.emplace_back(reinterpret_cast<const char *>(x264.nals()[i].p_payload), x264.nals()[i].i_payload);
        frames.push_back(std::move(frame));
    }
    return frames;
}

long threadsNow()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toLong();
    return 0;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The server process: sender, store and retransmission server of one stream. Prints its port,
// streams until stdin closes, then prints CPU seconds, peak threads and peak RSS of the served part.
int runServer(quint16 udpPort)
{
    const std::vector<EncodedFrame> loop = encodeLoop();
    if (loop.empty())
        return 1;
    Rtp_VideoStock store;
    store.start(RtpConst::PayloadSize, RtpConst::StockPermits, 0, RtpConst::StockTimeout1, RtpConst::StockTimeout2, 0);
    QSemaphore semaphore(RtpConst::StockPermits);
    FrameRateController rate;
    rate.reset(3, 25, 20);
    RtpPacketRing ring(10);
    RtpDistributer sender;
    sender.setSources(&store, &ring, &rate, &semaphore, 8);
    sender.setTargets("127.0.0.1", udpPort, "127.0.0.1", udpPort, true);
    sender.start("127.0.0.1");
    RtpNackHostWorker server;
    server.setSources(&store, nullptr, &semaphore);
    server.start("127.0.0.1", 0, 1);
    while (server.port() == 0)
        QThread::msleep(5);

    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        RtpFrameWriter writer(0xBE7C4, RtpConst::PayloadSize);
        QElapsedTimer clock;
        clock.start();
        for (qint64 t = 0; feeding.load(); ++t) {
            const EncodedFrame &frame = loop[size_t(t % qint64(loop.size()))];
            std::vector<H264NalUnit> units;
            for (const QByteArray &nal : frame.nals) {
                const auto *bytes = reinterpret_cast<const unsigned char *>(nal.constData());
                units.push_back({bytes, nal.size(), H264Packer::startCodeLength(bytes, nal.size())});
            }
            const qint64 time = t * 1000 / Fps;
            auto *list = new RtpPacketList;
            list->packets = writer.writeFrame(H264Packer::pack({frame.kind, time, time}, units, RtpConst::PayloadSize, true),
                                              frame.kind);
            if (!ring.push(list))
                delete list;
            while (feeding.load() && clock.elapsed() < (t + 1) * 1000 / Fps)
                QThread::msleep(1);
        }
    });

    std::printf("port %u\n", server.port());
    std::fflush(stdout);
    // The measured part starts when the client says so (a line on stdin) and ends when stdin closes.
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    std::atomic<bool> sampling{true};
    std::atomic<long> peakThreads{0};
    std::thread sampler([&] {
        while (sampling.load()) {
            peakThreads = std::max(peakThreads.load(), threadsNow());
            QThread::msleep(100);
        }
    });
    while (std::fgets(line, sizeof line, stdin)) {
    }
    const double cpu = cpuSeconds() - cpuStart;
    const double seconds = wall.elapsed() / 1000.0;
    sampling = false;
    sampler.join();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("result %.3f %.3f %ld %ld %d\n", cpu, seconds, peakThreads.load(), usage.ru_maxrss, sender.framesSent());
    std::fflush(stdout);
    feeding = false;
    feeder.join();
    server.stop();
    sender.stop();
    store.release();
    return 0;
}

struct RunResult
{
    int receivers = 0;
    double cpuPercent = 0;
    long threads = 0;
    long rssKb = 0;
    int asked = 0;
    int answered = 0;
    double p50 = 0;
    double p95 = 0;
    double seconds = 0;
};

// The client side of one run: N receivers linked to the server, asking for 1 % of the packets.
RunResult runClients(int receivers, int seconds, const QString &self)
{
    RunResult result;
    result.receivers = receivers;
    QUdpSocket stream;
    stream.bind(QHostAddress(QHostAddress::LocalHost), 0);
    QProcess server;
    server.start(self, {"--server", QString::number(stream.localPort())});
    if (!server.waitForStarted(5000) || !server.waitForReadyRead(120000))
        return result;
    const quint16 port = quint16(QString(server.readLine()).split(' ').value(1).trimmed().toUInt());

    std::vector<std::unique_ptr<NackCallback>> books;
    std::vector<std::unique_ptr<RtpNackLinkWorker>> workers;
    for (int i = 0; i < receivers; ++i) {
        books.push_back(std::make_unique<NackCallback>());
        workers.push_back(std::make_unique<RtpNackLinkWorker>(RtpConst::PayloadSize, books.back().get()));
        workers.back()->start();
        workers.back()->connectTo("127.0.0.1", port);
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000
           && std::any_of(books.begin(), books.end(), [](const auto &b) { return b->state() != NackCallback::Linked; }))
        QThread::msleep(20);

    server.write("go\n");
    server.waitForBytesWritten(1000);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> share(0, 1);
    // Per receiver: (frame << 16 | packet) -> time asked.
    std::vector<std::map<quint32, qint64>> asked{size_t(receivers)};
    std::vector<double> latencies;
    clock.restart();
    QByteArray datagram(2048, 0);
    while (clock.elapsed() < seconds * 1000) {
        if (stream.hasPendingDatagrams() || stream.waitForReadyRead(2)) {
            while (stream.hasPendingDatagrams()) {
                const qint64 n = stream.readDatagram(datagram.data(), datagram.size());
                const auto *b = reinterpret_cast<const uint8_t *>(datagram.constData());
                if (n < RtpConst::VideoHeaderSize || (b[1] & 0x7F) != RtpConst::PayloadTypeH264)
                    continue;
                const quint16 frame = quint16(b[21] << 8 | b[22]);
                const quint16 number = quint16(b[28] << 8 | b[29]);
                for (int i = 0; i < receivers; ++i) {
                    if (share(random) >= AskShare)
                        continue;
                    auto *ask = new NackRequestVideoCommand;
                    ask->frameNumber = frame;
                    ask->packetNumbers = {number};
                    ask->needed = 1;
                    if (books[size_t(i)]->postVideoRequest(ask) != 0) {
                        delete ask;
                        continue;
                    }
                    asked[size_t(i)][quint32(frame) << 16 | number] = clock.nsecsElapsed();
                    ++result.asked;
                }
            }
        }
        const qint64 now = clock.nsecsElapsed();
        for (int i = 0; i < receivers; ++i) {
            while (NackReplyVideoCommand *reply = books[size_t(i)]->takeVideoReply()) {
                if (reply->packet) {
                    auto it = asked[size_t(i)].find(quint32(reply->frameNumber) << 16 | reply->packet->extension.packetNumber);
                    if (it != asked[size_t(i)].end()) {
                        latencies.push_back((now - it->second) / 1e6);
                        asked[size_t(i)].erase(it);
                        ++result.answered;
                    }
                }
                delete reply;
            }
            int timeout = 0;
            while (books[size_t(i)]->takeTimeout(timeout)) {
            }
        }
    }
    server.closeWriteChannel();
    server.waitForFinished(30000);
    for (const QByteArray &line : server.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.value(0) == "result" && f.size() >= 6) {
            result.seconds = f[2].toDouble();
            result.cpuPercent = result.seconds > 0 ? 100.0 * f[1].toDouble() / result.seconds : 0;
            result.threads = f[3].toLong();
            result.rssKb = f[4].toLong();
        }
    }
    for (auto &w : workers)
        w->stop();
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        result.p50 = latencies[latencies.size() / 2];
        result.p95 = latencies[std::min(latencies.size() - 1, latencies.size() * 95 / 100)];
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const QStringList args = app.arguments();
    if (args.value(1) == "--server")
        return runServer(quint16(args.value(2).toUInt()));
    const int seconds = args.value(1).toInt() > 0 ? args.value(1).toInt() : 6;

    std::printf("retransmission server, %dx%d %d fps %d kbit/s, each receiver asks for %.0f %% of the data packets, "
                "%d s per run\n", Width, Height, Fps, BitrateKbps, AskShare * 100, seconds);
    std::printf("%9s %9s %9s %8s %8s %8s %8s %9s %9s\n", "receivers", "asked/s", "answered", "cpu %", "threads",
                "rss MB", "p50 ms", "p95 ms", "");
    std::vector<RunResult> runs;
    for (int receivers : {0, 1, 100}) {
        const RunResult r = runClients(receivers, seconds, args.value(0));
        runs.push_back(r);
        std::printf("%9d %9.0f %8.1f%% %8.1f %8ld %8.1f %8.2f %9.2f\n", r.receivers, r.asked / double(seconds),
                    r.asked ? 100.0 * r.answered / r.asked : 0.0, r.cpuPercent, r.threads, r.rssKb / 1024.0, r.p50,
                    r.p95);
        std::fflush(stdout);
    }
    const RunResult &alone = runs[0];
    const RunResult &one = runs[1];
    const RunResult &all = runs[2];
    std::printf("100 receivers against the sender alone: cpu x%.2f, threads +%ld, rss +%.1f MB; "
                "p95 against one receiver: x%.2f\n",
                alone.cpuPercent > 0 ? all.cpuPercent / alone.cpuPercent : 0.0, all.threads - alone.threads,
                (all.rssKb - alone.rssKb) / 1024.0, one.p95 > 0 ? all.p95 / one.p95 : 0.0);
    return 0;
}
