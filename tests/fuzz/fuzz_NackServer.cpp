// fuzz-libs: media
// The retransmission server's end of one link against a live store. After a valid login the input
// is a script: the peer's bytes (in reads of sizes the input picks), frames the sender writes into
// its stores, time passing, and the sender taking or giving back its permits. Every request goes
// through the channel's framer into its queues and serving passes; what the server writes back must
// be whole frames of its own types, a packet reply must read, and the channel ends when time runs
// out or the script does.
#include "media/nack/NackChannel.h"
#include "media/nack/NackCommand.h"
#include "media/nack/NackSources.h"
#include "media/rtp/H264Packer.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpFrameWriter.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/RtpAudioWriter.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/wire/TransVerify.h"
#include "net/wire/TypeHeadData.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <cstdint>
#include <memory>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

constexpr int N = RtpConst::PayloadSize;

// The sender's side: frames of a chosen shape into the stores, as the distributer writes them.
struct Sender
{
    RtpFrameWriter writer{0x5EED, N, 65000};
    RtpAudioWriter sound{0x5EED, 65500};
    int frames = 0;

    void frame(Rtp_VideoStock &video, Rtp_AudioStock *audio, uint8_t shape)
    {
        const int k = 1 + shape % 7;
        const int kind = shape & 0x80 ? 1 : 3;
        QByteArray body(k == 1 ? 40 : (k - 1) * (N - 2) + 2, char(frames));
        body[0] = char(kind == 1 ? 0x65 : 0x41);
        const H264NalUnit unit{reinterpret_cast<const unsigned char *>(body.constData()), int(body.size()), 0};
        const qint64 time = 1000 + frames++ * 40;
        for (auto &p : writer.writeFrame(H264Packer::pack({kind, time, time}, {unit}, N, true), kind)) {
            H264_Rtp_Data *packet = p.release();
            int result = video.write(packet);
            if (result > 0 && video.expand(result))
                result = video.write(packet);
            if (result != 0)
                delete packet;
        }
        while (video.decodeStep(true)) {
        }
        if (audio) {
            Speex_Rtp_Data *packet = sound.writeFrame(time, "part one", "copy").release();
            if (audio->write(packet) != 0)
                delete packet;
            while (audio->decodeStep(true)) {
            }
        }
    }
};

// The server's replies as the peer reads them: whole frames of the server's types only.
void checkReplies(QByteArray &received)
{
    while (received.size() >= 2) {
        const int length = 2 + ((quint8(received[0]) & 7) << 8 | quint8(received[1]));
        if (received.size() < length)
            return;
        const quint8 type = TypeHeadData::typeOf(quint8(received[0]));
        const auto *frame = reinterpret_cast<const uint8_t *>(received.constData());
        if (type > NackConst::CancelAudioEcho || type % 2 != 0)
            __builtin_trap();
        if (type == NackConst::ReplyVideo && length > NackConst::VideoGoneMaxFrame) {
            NackReplyVideoCommand reply(N);
            if (!reply.readFrame(frame, length) || !reply.packet)
                __builtin_trap();
        }
        if (type == NackConst::ReplyAudio && length > NackConst::AudioGoneMaxFrame) {
            NackReplyAudioCommand reply;
            if (!reply.readFrame(frame, length) || !reply.packet)
                __builtin_trap();
        }
        received.remove(0, length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_NackServer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTcpServer listener;
    static const TransVerify verifier;
    static bool once = [] {
        qInstallMessageHandler(quiet);
        return listener.listen(QHostAddress::LocalHost, 0);
    }();
    if (!once || size < 1)
        return 0;

    // The link's own clock: every look at it takes a few milliseconds, so that a channel left
    // waiting for packets that never come falls silent and ends.
    std::atomic<qint64> ms{0};
    std::atomic<bool> running{true};
    std::atomic<int> looks{0};
    Rtp_VideoStock video(false, [&ms] { return ms.load(); });
    Rtp_AudioStock audio(false, [&ms] { return ms.load(); });
    video.start(N, RtpConst::StockPermits, 0, RtpConst::StockTimeout1, RtpConst::StockTimeout2, 0);
    const bool withAudio = data[0] & 1;
    if (withAudio)
        audio.start(RtpConst::StockPermits, 0, RtpConst::StockTimeout1, RtpConst::StockTimeout2, 0);
    QSemaphore permits(RtpConst::StockPermits);
    int held = 0;
    Sender sender;
    for (int i = 0; i < 4; ++i)
        sender.frame(video, withAudio ? &audio : nullptr, uint8_t(i == 0 ? 0x83 : i));

    NackSources sources;
    sources.video = &video;
    sources.audio = withAudio ? &audio : nullptr;
    sources.semaphore = &permits;
    sources.verifier = &verifier;
    sources.idleWaitMs = 0;
    sources.budgetWaitMs = 0;
    sources.clock = [&] {
        if (++looks > 20000)
            running = false;
        return ms += 3;
    };

    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    if (!peer.waitForConnected(1000) || !listener.waitForNewConnection(1000))
        return 0;
    std::unique_ptr<QTcpSocket> near(listener.nextPendingConnection());
    QByteArray received;
    {
        NackChannel channel(near.get(), &sources, &running, 1);
        const auto deliver = [&](const QByteArray &bytes) {
            peer.write(bytes);
            peer.flush();
            while (near->bytesAvailable() < bytes.size() && near->waitForReadyRead(50)) {
            }
            channel.onReceive();
            while (peer.waitForReadyRead(0) || peer.bytesAvailable() > 0)
                received += peer.readAll();
            checkReplies(received);
        };
        if (data[0] & 2) {
            NackRequestCommand login;
            login.makeChallenge(verifier);
            login.writeAs(NackConst::Request);
            deliver(QByteArray(reinterpret_cast<const char *>(login.block.data), login.block.length));
        }
        size_t at = 1;
        while (at + 2 <= size && running.load()) {
            const uint8_t op = data[at];
            const uint8_t arg = data[at + 1];
            at += 2;
            switch (op & 3) {
            case 0: {
                const size_t n = std::min<size_t>(size - at, size_t(arg) * 4 + 1);
                deliver(QByteArray(reinterpret_cast<const char *>(data + at), int(n)));
                at += n;
                break;
            }
            case 1:
                sender.frame(video, withAudio ? &audio : nullptr, arg);
                break;
            case 2:
                ms += qint64(arg) * 20;
                while (video.decodeStep(true) || video.expireStep() || video.freeExpired()) {
                }
                while (withAudio && (audio.decodeStep(true) || audio.expireStep() || audio.freeExpired())) {
                }
                break;
            default: {
                // The sender takes permits for a frame or gives them back.
                const int want = arg % (RtpConst::StockPermits + 1);
                if (want > held && permits.tryAcquire(want - held))
                    held = want;
                else if (want < held) {
                    permits.release(held - want);
                    held = want;
                }
                deliver(QByteArray());
                break;
            }
            }
            channel.check();
        }
        running = false;
    }
    permits.release(held);
    if (permits.available() != RtpConst::StockPermits)
        __builtin_trap();
    peer.abort();
    near.reset();
    video.release();
    if (withAudio)
        audio.release();
    return 0;
}
