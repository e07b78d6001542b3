// bench-libs: media
// A stream's retransmission server against a hostile host of the LAN that knows the link key. A
// sender streams 25 frames a second (about 1.3 Mbit/s, a key frame every second) to two real
// receivers, each losing 2 % of the datagrams and repairing them over a link of its own to the
// server. The server is set up as one of the program's senders (the second argument):
//   central:  the central's share, which prefers the linked seats (the two receivers' address);
//   seat:     a seat's own desktop or camera, which prefers its central (the receivers' address);
//   unmarked: a server that prefers no address, so that every link has a budget of its own (as a
//             seat's sender had before it marked its central).
// Three runs of the same length:
//   quiet:    no attacker (the baseline);
//   4 links:  four links from one address ask for every frame the store holds, "needed unknown",
//             over and over, as fast as the server reads;
//   flood:    128 links from 32 addresses do the same.
// Printed per run: the frames the sender sent and each receiver handed out (and against the quiet
// run), the attacker's bytes in and out, out per byte in and against the stream's own rate.
//   usage: bench_nack_attack [seconds per run, default 10] [central|seat|unmarked, default central]
#include "media/nack/NackCommand.h"
#include "media/nack/RtpNackHostWorker.h"
#include "media/receive/RtpPackManager.h"
#include "media/receive/RtpStreamReceiver.h"
#include "media/rtp/FrameRateController.h"
#include "media/rtp/H264Packer.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpDistributer.h"
#include "media/rtp/RtpFrameWriter.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "net/link/AdmissionPool.h"
#include "net/wire/TransVerify.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSemaphore>
#include <QThread>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr quint32 StreamId = 0xA77AC;
constexpr int Fps = 25;
constexpr int Receivers = 2;
constexpr double LossShare = 0.02;
constexpr int N = RtpConst::PayloadSize;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type >= QtCriticalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Frames of about the size a shared desktop makes: a key frame of 24 packets each second, others of 5.
H264Packer::Packets nextFrame(RtpFrameWriter &writer, int t)
{
    const bool key = t % Fps == 0;
    const int k = key ? 24 : 5;
    QByteArray body((k - 1) * (N - 2) + 2, char(t));
    body[0] = char(key ? 0x65 : 0x41);
    const H264NalUnit unit{reinterpret_cast<const unsigned char *>(body.constData()), int(body.size()), 0};
    const qint64 time = qint64(t) * 1000 / Fps;
    return writer.writeFrame(H264Packer::pack({key ? 1 : 3, time, time}, {unit}, N, true), key ? 1 : 3);
}

// The attacker's links: raw sockets from their own addresses, each logged in with the link key,
// asking for every frame of the last seconds with "needed unknown" as fast as the server reads,
// and reading what comes back.
class Attacker
{
public:
    Attacker(quint16 port, int addresses, int linksPerAddress, const std::atomic<int> *newestFrame)
        : m_newest(newestFrame)
    {
        for (int a = 0; a < addresses; ++a) {
            for (int l = 0; l < linksPerAddress; ++l) {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in local{};
                local.sin_family = AF_INET;
                local.sin_addr.s_addr = htonl(0x7F000100u + quint32(a + 1)); // 127.0.1.x
                sockaddr_in server{};
                server.sin_family = AF_INET;
                server.sin_port = htons(port);
                server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
                    || ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0) {
                    if (fd >= 0)
                        ::close(fd);
                    continue;
                }
                NackRequestCommand login;
                login.makeChallenge(TransVerify());
                login.writeAs(NackConst::Request);
                if (::send(fd, login.block.data, size_t(login.block.length), 0) > 0)
                    m_in += login.block.length;
                ::fcntl(fd, F_SETFL, O_NONBLOCK);
                m_fds.push_back(fd);
            }
        }
        m_thread = std::thread([this] { run(); });
    }
    ~Attacker()
    {
        m_running = false;
        m_thread.join();
        for (int fd : m_fds)
            ::close(fd);
    }
    qint64 bytesIn() const { return m_in.load(); }
    qint64 bytesOut() const { return m_out.load(); }
    int links() const { return int(m_fds.size()); }

private:
    void run()
    {
        std::vector<int> next(m_fds.size(), 0);
        std::vector<pollfd> polled(m_fds.size());
        std::vector<char> buffer(1 << 16);
        while (m_running.load()) {
            for (size_t i = 0; i < m_fds.size(); ++i)
                polled[i] = {m_fds[i], short(POLLIN | POLLOUT), 0};
            if (::poll(polled.data(), nfds_t(polled.size()), 20) <= 0)
                continue;
            for (size_t i = 0; i < m_fds.size(); ++i) {
                if (polled[i].revents & POLLIN) {
                    const ssize_t got = ::recv(m_fds[i], buffer.data(), buffer.size(), 0);
                    if (got > 0)
                        m_out += got;
                }
                if (polled[i].revents & POLLOUT) {
                    // A batch of asks, walking the last five seconds of frames.
                    QByteArray batch;
                    for (int b = 0; b < 16; ++b) {
                        NackRequestVideoCommand ask;
                        ask.frameNumber = quint16(m_newest->load() - next[i]);
                        ask.needed = NackConst::NeededUnknown;
                        ask.writeAs(NackConst::RequestVideo);
                        batch.append(reinterpret_cast<const char *>(ask.block.data), ask.block.length);
                        next[i] = (next[i] + 1) % (5 * Fps);
                    }
                    const ssize_t sent = ::send(m_fds[i], batch.constData(), size_t(batch.size()), MSG_NOSIGNAL);
                    if (sent > 0)
                        m_in += sent;
                }
            }
        }
    }

    const std::atomic<int> *m_newest;
    std::vector<int> m_fds;
    std::atomic<bool> m_running{true};
    std::atomic<qint64> m_in{0};
    std::atomic<qint64> m_out{0};
    std::thread m_thread;
};

// One real receiver: its hub, store and retransmission link, and a reader counting its frames.
struct Receiver
{
    RtpPackManager hub;
    RtpStreamReceiver chain{&hub};
    std::atomic<int> frames{0};
    std::atomic<bool> reading{true};
    std::thread reader;

    bool start(quint16 serverPort)
    {
        RtpStreamReceiver::Config config;
        config.ssrc = StreamId;
        config.group = QStringLiteral("239.1.2.3");
        config.payloadSize = N;
        if (!chain.start(config) || !chain.connectTo(QStringLiteral("127.0.0.1"), serverPort))
            return false;
        hub.start(true, false);
        reader = std::thread([this] {
            while (reading.load()) {
                MediaFrame *frame = chain.videoFrames()->pop();
                if (!frame) {
                    QThread::msleep(2);
                    continue;
                }
                ++frames;
                delete frame;
            }
        });
        return true;
    }
    ~Receiver()
    {
        reading = false;
        if (reader.joinable())
            reader.join();
        hub.stop();
        chain.stop();
    }
};

struct RunResult
{
    int sent = 0;
    int got[Receivers] = {};
    qint64 attackIn = 0;
    qint64 attackOut = 0;
    qint64 streamBytes = 0;
    int links = 0;
    double seconds = 0;
};

// One run: the stream, its server, two receivers, and the attacker's links (none for the baseline).
RunResult run(int seconds, int addresses, int linksPerAddress, const AdmissionPool::Preferred &preferred)
{
    RunResult result;
    Rtp_VideoStock store;
    store.start(N, RtpConst::StockPermits, 0, RtpConst::StockTimeout1, RtpConst::StockTimeout2, 0);
    QSemaphore semaphore(RtpConst::StockPermits);
    FrameRateController rate;
    rate.reset(3, Fps, 20);
    RtpPacketRing ring(10);
    std::unique_ptr<Receiver> receivers[Receivers];
    for (auto &r : receivers)
        r = std::make_unique<Receiver>();

    // The datagrams to each receiver, each losing its share on its own.
    std::atomic<bool> running{true};
    std::atomic<quint16> fanOutPort{0};
    std::thread datagrams([&] {
        QUdpSocket fanOut;
        fanOut.bind(QHostAddress(QHostAddress::LocalHost), 0);
        fanOutPort = fanOut.localPort();
        std::mt19937 random(3);
        std::uniform_real_distribution<double> share(0, 1);
        QByteArray datagram(2048, 0);
        while (running.load()) {
            if (!fanOut.hasPendingDatagrams() && !fanOut.waitForReadyRead(5))
                continue;
            while (fanOut.hasPendingDatagrams()) {
                const qint64 n = fanOut.readDatagram(datagram.data(), datagram.size());
                for (auto &r : receivers) {
                    if (n > 0 && share(random) >= LossShare)
                        r->hub.takeVideo(reinterpret_cast<const uint8_t *>(datagram.constData()), int(n), N,
                                         0x7F000001);
                }
            }
        }
    });
    while (fanOutPort.load() == 0)
        QThread::msleep(1);
    RtpDistributer sender;
    sender.setSources(&store, &ring, &rate, &semaphore, RtpConst::FramePermits);
    sender.setTargets("127.0.0.1", fanOutPort.load(), "127.0.0.1", fanOutPort.load(), true);
    sender.start("127.0.0.1");
    RtpNackHostWorker server;
    server.setSources(&store, nullptr, &semaphore);
    if (preferred)
        server.setPreferred(preferred);
    server.start("127.0.0.1", 0, 1);
    while (server.port() == 0)
        QThread::msleep(5);

    for (auto &r : receivers)
        r->start(server.port());
    QElapsedTimer linking;
    linking.start();
    while (linking.elapsed() < 10000
           && !std::all_of(std::begin(receivers), std::end(receivers),
                           [](const auto &r) { return r->chain.book().state() == NackCallback::Linked; }))
        QThread::msleep(10);

    // The frames, at their rate, through the sender.
    std::atomic<int> newest{0};
    std::atomic<int> produced{0};
    std::thread feeder([&] {
        RtpFrameWriter writer(StreamId, N);
        QElapsedTimer clock;
        clock.start();
        for (int t = 0; running.load(); ++t) {
            auto *list = new RtpPacketList;
            list->packets = nextFrame(writer, t);
            if (!ring.push(list))
                delete list;
            else
                ++produced;
            newest = writer.frameCounter();
            while (running.load() && clock.elapsed() < qint64(t + 1) * 1000 / Fps)
                QThread::msleep(1);
        }
    });
    // Two seconds to settle, then the measured part.
    QThread::msleep(2000);
    const int sentBefore = produced.load();
    int gotBefore[Receivers];
    for (int i = 0; i < Receivers; ++i)
        gotBefore[i] = receivers[i]->frames.load();
    const qint64 storedBefore = store.storedBytes();
    QElapsedTimer measured;
    measured.start();
    {
        std::unique_ptr<Attacker> attacker;
        if (addresses > 0)
            attacker = std::make_unique<Attacker>(server.port(), addresses, linksPerAddress, &newest);
        QThread::msleep(ulong(seconds) * 1000);
        if (attacker) {
            result.attackIn = attacker->bytesIn();
            result.attackOut = attacker->bytesOut();
            result.links = attacker->links();
        }
    }
    result.seconds = measured.elapsed() / 1000.0;
    result.sent = produced.load() - sentBefore;
    result.streamBytes = store.storedBytes() - storedBefore;
    // What was on its way when the attack ended still counts: a second more for the receivers.
    QThread::msleep(1000);
    for (int i = 0; i < Receivers; ++i)
        result.got[i] = receivers[i]->frames.load() - gotBefore[i];

    running = false;
    feeder.join();
    datagrams.join();
    for (auto &r : receivers)
        r.reset();
    server.stop();
    sender.stop();
    while (RtpPacketList *list = ring.pop())
        delete list;
    store.release();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const int seconds = app.arguments().value(1).toInt() > 0 ? app.arguments().value(1).toInt() : 10;
    const QString sender = app.arguments().value(2, QStringLiteral("central"));
    if (!QStringList{"central", "seat", "unmarked"}.contains(sender)) {
        std::fprintf(stderr, "usage: bench_nack_attack [seconds] [central|seat|unmarked]\n");
        return 64;
    }
    // The real receivers come from 127.0.0.1: the linked seats at the central, the central at a seat.
    AdmissionPool::Preferred preferred;
    if (sender == QLatin1String("central"))
        preferred = [](const QString &address) { return address == QLatin1String("127.0.0.1"); };
    else if (sender == QLatin1String("seat"))
        preferred = AdmissionPool::only(QStringLiteral("127.0.0.1"));
    std::printf("retransmission server set up as %s under attack: %d fps, %d receivers losing %.0f %% each, %d s per run\n",
                qPrintable(sender), Fps, Receivers, LossShare * 100, seconds);
    std::printf("%-9s %6s %7s %7s %7s %8s %9s %9s %9s %10s\n", "run", "links", "sent", "got 1", "got 2", "got %",
                "in kB", "out kB", "out/in", "out/stream");
    struct Row
    {
        const char *name;
        int addresses;
        int links;
    };
    RunResult quietRun;
    for (const Row &row : {Row{"quiet", 0, 0}, Row{"4 links", 1, 4}, Row{"flood", 32, 4}}) {
        const RunResult r = run(seconds, row.addresses, row.links, preferred);
        if (row.addresses == 0)
            quietRun = r;
        const int quietGot = quietRun.got[0] + quietRun.got[1];
        const double gotShare = quietGot > 0 ? 100.0 * (r.got[0] + r.got[1]) / quietGot : 0.0;
        const double streamRate = r.seconds > 0 ? r.streamBytes / r.seconds : 0;
        const double outRate = r.seconds > 0 ? r.attackOut / r.seconds : 0;
        std::printf("%-9s %6d %7d %7d %7d %7.1f%% %9.1f %9.1f %9.2f %10.2f\n", row.name, r.links, r.sent, r.got[0],
                    r.got[1], gotShare, r.attackIn / 1024.0, r.attackOut / 1024.0,
                    r.attackIn > 0 ? double(r.attackOut) / r.attackIn : 0.0, streamRate > 0 ? outRate / streamRate : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
