// bench-libs: media
// How many frames reach every receiver whole when datagrams are lost, and what the repair costs:
// a real x264 stream (its first frame the only key frame) is fed to 1, 10 and 30 receivers in
// this process, each with its own receive hub, store and retransmission client, with independent
// loss per receiver (0, 1, 5, 10 % and a burst pattern). Three repair set-ups: parity and
// retransmission, parity only, retransmission only (parity packets not sent). The first ten
// receivers ask the sender's retransmission server; the others ask one of those ten, which serve
// from their own stores, as the central's relay planner places them. Printed per row: frames
// complete (and as a ratio of the lossless row), retransmitted bytes per received byte, and the
// share of the retransmitted bytes that the sender itself sent.
//   usage: bench_receive_repair [FRAMES]
#include "media/nack/RtpNackHostWorker.h"
#include "media/nack/RtpNackLinkWorker.h"
#include "media/receive/RtpPackManager.h"
#include "media/receive/RtpPacker.h"
#include "media/receive/RtpStreamReceiver.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/Rtp_VideoStock.h"

#include "../tests/support/BoundedLogLines.h"
#include "../tests/support/EncodedStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <random>

namespace {

constexpr quint32 StreamId = 0x5EED;
constexpr int DirectCount = 10;
constexpr int FrameSpacingMs = 10;

std::atomic<int> damagedFrames{0};

void countDamage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    damagedFrames += boundedLogOccurrences(text, QStringLiteral("frame broken"));
}

enum class Repair { Both, ParityOnly, RetransmitOnly };

const char *repairName(Repair r)
{
    switch (r) {
    case Repair::Both: return "parity + retransmission";
    case Repair::ParityOnly: return "parity only";
    case Repair::RetransmitOnly: return "retransmission only";
    }
    return "";
}

// Independent loss at a rate, or a two-state burst pattern (about 5 % lost in runs of about 5).
struct Loss
{
    const char *name;
    double rate;
    bool burst;

    bool drop(std::mt19937 &random, bool &inBurst) const
    {
        std::uniform_real_distribution<double> u(0, 1);
        if (!burst)
            return u(random) < rate;
        inBurst = inBurst ? u(random) >= 0.2 : u(random) < 0.01;
        return inBurst;
    }
};

struct Receiving
{
    RtpPackManager hub;
    RtpStreamReceiver receiver{&hub};
    QSemaphore permits{RtpConst::StockPermits};
    std::unique_ptr<RtpNackHostWorker> relay;
    int frames = 0;
    bool fromSender = false;
    bool inBurst = false;
};

struct Result
{
    double complete = 0;
    double repairPerReceived = 0;
    double senderShare = 0;
};

Result run(const EncodedStream &stream, const std::vector<std::vector<QByteArray>> &frames, quint16 senderPort,
           int receivers, Repair repair, const Loss &loss)
{
    std::vector<std::unique_ptr<Receiving>> all;
    for (int i = 0; i < receivers; ++i) {
        auto r = std::make_unique<Receiving>();
        RtpStreamReceiver::Config config;
        config.ssrc = StreamId;
        config.group = QStringLiteral("239.7.7.7");
        config.payloadSize = RtpConst::PayloadSize;
        config.seatCount = receivers;
        config.retransmission = repair != Repair::ParityOnly;
        r->receiver.start(config);
        all.push_back(std::move(r));
    }
    // The first ten ask the sender; each of them relays for the others.
    for (int i = 0; i < receivers && repair != Repair::ParityOnly; ++i) {
        Receiving &r = *all[size_t(i)];
        if (i < DirectCount) {
            r.fromSender = true;
            r.receiver.connectTo("127.0.0.1", senderPort);
            if (receivers > DirectCount) {
                r.relay = std::make_unique<RtpNackHostWorker>();
                r.relay->setSources(r.receiver.videoStore(), nullptr, &r.permits);
                r.relay->start("127.0.0.1", 0, 1);
            }
        }
    }
    for (int i = DirectCount; i < receivers && repair != Repair::ParityOnly; ++i) {
        Receiving &relay = *all[size_t(i % DirectCount)];
        QElapsedTimer wait;
        wait.start();
        while (relay.relay->port() == 0 && wait.elapsed() < 3000)
            QThread::msleep(1);
        all[size_t(i)]->receiver.connectTo("127.0.0.1", relay.relay->port());
    }
    QElapsedTimer wait;
    wait.start();
    for (auto &r : all) {
        while (repair != Repair::ParityOnly && r->receiver.link()->verifiedLinks() == 0 && wait.elapsed() < 5000)
            QThread::msleep(1);
        r->hub.start(true, false);
    }

    std::mt19937 random(1234u + unsigned(receivers));
    QElapsedTimer clock;
    clock.start();
    for (size_t f = 0; f < frames.size(); ++f) {
        for (auto &r : all) {
            for (size_t p = 0; p < frames[f].size(); ++p) {
                const QByteArray &d = frames[f][p];
                if (repair == Repair::RetransmitOnly && (quint8(d[1]) & 0x7F) == RtpConst::PayloadTypeParity)
                    continue;
                if (loss.drop(random, r->inBurst))
                    continue;
                r->hub.takeVideo(reinterpret_cast<const uint8_t *>(d.constData()), d.size(), RtpConst::PayloadSize, 0);
            }
        }
        const qint64 due = qint64(f + 1) * FrameSpacingMs;
        if (clock.elapsed() < due)
            QThread::msleep(ulong(due - clock.elapsed()));
    }
    // Until no receiver hands out anything for a while.
    qint64 lastChange = clock.elapsed();
    while (clock.elapsed() - lastChange < 800 && clock.elapsed() < 20000) {
        for (auto &r : all) {
            while (MediaFrame *frame = r->receiver.videoFrames()->pop()) {
                ++r->frames;
                delete frame;
                lastChange = clock.elapsed();
            }
        }
        QThread::msleep(5);
    }

    qint64 received = 0, repaired = 0, fromSender = 0;
    int handedOut = 0;
    for (auto &r : all) {
        r->hub.stop();
        received += r->receiver.packer()->receivedBytes();
        repaired += r->receiver.packer()->repairedBytes();
        if (r->fromSender)
            fromSender += r->receiver.packer()->repairedBytes();
        handedOut += r->frames;
    }
    for (auto &r : all) {
        if (r->relay)
            r->relay->stop();
        r->receiver.stop();
    }
    Q_UNUSED(stream)
    Result result;
    const int whole = handedOut - damagedFrames.exchange(0);
    result.complete = double(whole) / double(receivers * int(frames.size()));
    result.repairPerReceived = received > 0 ? double(repaired) / double(received) : 0;
    result.senderShare = repaired > 0 ? double(fromSender) / double(repaired) : 0;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int frameCount = argc > 1 ? std::max(10, atoi(argv[1])) : 60;
    qInstallMessageHandler(countDamage);

    const EncodedStream stream = EncodedStream::make(frameCount);
    std::vector<std::vector<QByteArray>> frames;
    int lastFrame = -1;
    for (const auto &p : stream.video) {
        if (p->extension.frameCounter != lastFrame)
            frames.emplace_back();
        lastFrame = p->extension.frameCounter;
        frames.back().push_back(datagramOf(*p));
    }

    // The sender's store holds the whole stream; its server answers every receiver.
    Rtp_VideoStock senderStore;
    senderStore.start(RtpConst::PayloadSize, RtpConst::StockPermits, 0, 60000, 60000, 0);
    for (const auto &p : stream.video) {
        H264_Rtp_Data *c = copyOf(*p);
        if (senderStore.write(c) != 0)
            delete c;
        while (senderStore.decodeStep(true)) {
        }
    }
    QSemaphore permits(RtpConst::StockPermits);
    RtpNackHostWorker server;
    server.setSources(&senderStore, nullptr, &permits);
    server.start("127.0.0.1", 0, 1);
    while (server.port() == 0)
        QThread::msleep(1);

    const Loss losses[] = {{"0 %", 0, false}, {"1 %", 0.01, false}, {"5 %", 0.05, false},
                           {"10 %", 0.10, false}, {"burst ~5 %", 0, true}};
    std::printf("%zu frames, %zu packets; the first frame is the only key frame\n\n", frames.size(), stream.video.size());
    std::printf("%-9s %-24s %-11s %9s %9s %14s %12s\n", "receivers", "repair", "loss", "complete", "vs 0 %",
                "repair/recv", "from sender");
    for (int receivers : {1, 10, 30}) {
        for (Repair repair : {Repair::Both, Repair::ParityOnly, Repair::RetransmitOnly}) {
            double baseline = 0;
            for (const Loss &loss : losses) {
                const Result r = run(stream, frames, server.port(), receivers, repair, loss);
                if (loss.rate == 0 && !loss.burst)
                    baseline = r.complete;
                std::printf("%-9d %-24s %-11s %8.1f%% %9.3f %14.4f %11.1f%%\n", receivers, repairName(repair), loss.name,
                            100 * r.complete, baseline > 0 ? r.complete / baseline : 0, r.repairPerReceived,
                            100 * r.senderShare);
                std::fflush(stdout);
            }
        }
    }
    server.stop();
    senderStore.release();
    return 0;
}
