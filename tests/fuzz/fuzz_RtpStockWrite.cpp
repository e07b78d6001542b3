// fuzz-libs: media
// fuzz-seconds: 60
// The packet stores' write path and steps, fed with a stream's datagrams and the time between them:
// the clock moves, the stores are stepped as the receive driver steps them (sleeping until the next
// step is due, the freeing right after), quiet stretches pass the stores' time-outs, and packets
// written before come again (the newest ones too). The seeds in corpus/fuzz_RtpStockWrite are real
// streams (seeds_RtpStockWrite.cpp).
//
// Input: one byte of set-up (bit 0: a sender's stores, else a receiver's; bit 1: the stream's payload
// size, else a small one), then records of an op byte, a 16-bit big-endian length and that many
// bytes. The op's low three bits pick the record, the rest (n) moves the clock:
//   0 a video datagram (parsed as a receiver parses it), 1 a video record taken as it is,
//   2 a sound datagram; each first moves the clock n ms;
//   3 a retransmission server's lookups of the numbers in the body (its leases open, moved on, and
//     kept while n is odd: more requests wait);
//   4 quiet for 250 (n + 1) ms, the stores stepped whenever a step is due;
//   5 a packet written before, again: n & 1 the sound's, else the picture's; n >> 1 counts back from
//     the newest one;
//   6, 7 the clock moves 41 n ms, then the stores are stepped.
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// A payload size the stores accept ((size + 2) a multiple of 8) that keeps the inputs short.
constexpr int SmallPayload = 126;
// Packets kept to be sent again, per kind.
constexpr size_t History = 16;

// A record built from the bytes without the reader's checks, so the store's own checks are reached.
H264_Rtp_Data *rawRecord(const uint8_t *data, int length)
{
    if (length < RtpConst::VideoHeaderSize)
        return nullptr;
    auto *p = new H264_Rtp_Data(length, 0);
    std::memcpy(p->buffer, data, size_t(length));
    p->header.parse(p->buffer);
    p->extension.parse(p->buffer);
    p->readHeaderFields();
    return p;
}

struct Stores
{
    qint64 clock = 0;
    bool sender = false;
    int payloadSize = RtpConst::PayloadSize;
    Rtp_VideoStock video{false, [this] { return clock; }};
    Rtp_AudioStock audio{false, [this] { return clock; }};
    StockReader *videoReader = nullptr;
    StockReader *audioReader = nullptr;
    int grows = 0;
    std::deque<QByteArray> videoSent;
    std::deque<QByteArray> audioSent;

    explicit Stores(uint8_t setup)
        : sender(setup & 1)
        , payloadSize(setup & 2 ? RtpConst::PayloadSize : SmallPayload)
    {
        const int role = sender ? 0 : 1;
        const int depth = sender ? 0 : RtpConst::ReceiverDepth;
        video.start(payloadSize, RtpConst::StockPermits, role, RtpConst::StockTimeout1, RtpConst::StockTimeout2, depth);
        audio.start(RtpConst::StockPermits, role, RtpConst::StockTimeout1, RtpConst::StockTimeout2, depth);
    }
    ~Stores() { closeLeases(); }

    void closeLeases()
    {
        video.closeReader(videoReader);
        audio.closeReader(audioReader);
        videoReader = audioReader = nullptr;
    }

    // A retransmission server with requests waiting moves its leases on as far as they may go.
    void advanceLeases()
    {
        while (videoReader && video.advanceReader(videoReader)) {
        }
        while (audioReader && audio.advanceReader(audioReader)) {
        }
    }

    // One turn of what the receive driver (or a sender's distributer) runs on its thread, then the
    // freeing threads' steps; whether any step moved.
    bool turn()
    {
        bool moved = false;
        if (sender) {
            moved |= video.decodeStep(true);
            moved |= video.expireStep();
            moved |= audio.decodeStep(true);
            moved |= audio.expireStep();
        } else {
            moved |= video.decodeStep(false);
            std::unique_ptr<MediaFrame> frame;
            FrameReadInfo info;
            moved |= video.readFrame(frame, info);
            moved |= video.expireStep();
            quint16 number = 0;
            QVector<quint16> list;
            quint16 needed = 0;
            if (video.nackStep(number, list, needed)) {
                moved = true;
                // A request the book could not take is asked again later, and a pending one is
                // cancelled once the reader passed it.
                video.missingOf(number, list, needed);
                video.isConsumed(number);
            }
            moved |= audio.decodeStep(false);
            std::unique_ptr<Speex_Rtp_Data> sound;
            moved |= audio.readFrame(sound);
            moved |= audio.expireStep();
            quint16 sequence = 0;
            const int asked = audio.nackStep(sequence);
            moved |= asked >= 0;
            if (asked == 1) {
                audio.isMissing(sequence);
                audio.isConsumed(sequence);
            }
        }
        advanceLeases();
        while (video.freeExpired()) {
        }
        while (audio.freeExpired()) {
        }
        return moved;
    }

    // The driver's turns until none moves, as it runs them when no packet waits.
    void steps()
    {
        for (int i = 0; i < 100000 && turn(); ++i) {
        }
    }

    // Quiet: the driver sleeps until a step is due (or the end), then steps.
    void quiet(qint64 ms)
    {
        const qint64 end = clock + ms;
        while (clock < end) {
            int due = video.msUntilDue();
            const int soundDue = audio.msUntilDue();
            if (due < 0 || (soundDue >= 0 && soundDue < due))
                due = soundDue;
            clock = due < 0 ? end : std::min(end, clock + std::max(1, due));
            steps();
        }
    }

    void keep(std::deque<QByteArray> &sent, const unsigned char *bytes, int length)
    {
        sent.emplace_back(reinterpret_cast<const char *>(bytes), length);
        if (sent.size() > History)
            sent.pop_front();
    }

    // Writes as the driver does: the table grows when the packet asks for it (a few times per input).
    void writeVideo(H264_Rtp_Data *packet)
    {
        int result = video.write(packet);
        if (result > 0 && result <= 12000 && grows < 4) {
            ++grows;
            if (video.expand(result))
                result = video.write(packet);
        }
        if (result != 0)
            delete packet;
    }

    void writeAudio(Speex_Rtp_Data *packet)
    {
        int result = audio.write(packet);
        if (result > 0 && result <= 12000 && grows < 4) {
            ++grows;
            if (audio.expand(result))
                result = audio.write(packet);
        }
        if (result != 0)
            delete packet;
    }

    void videoDatagram(const unsigned char *bytes, int length, bool keepIt)
    {
        auto *packet = new H264_Rtp_Data;
        if (!packet->parse(bytes, length, payloadSize)) {
            delete packet;
            return;
        }
        if (keepIt)
            keep(videoSent, bytes, length);
        writeVideo(packet);
        // The driver takes a turn after each packet.
        turn();
    }

    void audioDatagram(const unsigned char *bytes, int length, bool keepIt)
    {
        auto *packet = new Speex_Rtp_Data;
        if (!packet->parse(bytes, length)) {
            delete packet;
            return;
        }
        if (keepIt)
            keep(audioSent, bytes, length);
        writeAudio(packet);
        turn();
    }

    void again(int n)
    {
        std::deque<QByteArray> &sent = n & 1 ? audioSent : videoSent;
        const size_t back = size_t(n >> 1);
        if (back >= sent.size())
            return;
        const QByteArray bytes = sent[sent.size() - 1 - back];
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        if (n & 1)
            audioDatagram(data, int(bytes.size()), false);
        else
            videoDatagram(data, int(bytes.size()), false);
    }

    // A retransmission server's pass over requests for the numbers in the body; keep: more requests
    // wait, and it keeps its leases.
    void lookups(const uint8_t *body, int length, bool keep)
    {
        if (!videoReader)
            videoReader = video.openReader();
        if (!audioReader)
            audioReader = audio.openReader();
        for (int i = 0; i + 1 < length && i < 16; i += 2) {
            const quint16 number = quint16(body[i] << 8 | body[i + 1]);
            VideoGroupView view;
            const int k = video.readGroup(number, videoReader, view);
            for (int j = 0; j < k + view.m && k > 0; ++j) {
                const H264_Rtp_Data *p = view.packets[j].load();
                if (p && p->wireLength() > 0)
                    (void)p->buffer[p->wireLength() - 1];
            }
            const Speex_Rtp_Data *sound = nullptr;
            if (audio.readPacket(number, audioReader, sound) == 1)
                (void)sound->buffer[sound->bufferSize - 1];
        }
        advanceLeases();
        if (!keep)
            closeLeases();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The stores' lines of every input would cost more than the inputs.
    static const bool silenced = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    if (!silenced || size < 1)
        return 0;
    Stores stores(data[0]);
    size_t at = 1;
    while (at + 3 <= size) {
        const uint8_t op = data[at];
        const int length = std::min<int>(data[at + 1] << 8 | data[at + 2], int(size - at - 3));
        const uint8_t *body = data + at + 3;
        at += 3 + size_t(length);
        const int n = op >> 3;
        switch (op & 7) {
        case 0:
            stores.clock += n;
            stores.videoDatagram(body, length, true);
            break;
        case 1:
            stores.clock += n;
            if (H264_Rtp_Data *packet = rawRecord(body, length)) {
                stores.writeVideo(packet);
                stores.turn();
            }
            break;
        case 2:
            stores.clock += n;
            stores.audioDatagram(body, length, true);
            break;
        case 3:
            stores.lookups(body, length, n & 1);
            break;
        case 4:
            stores.quiet(250 * (n + 1));
            break;
        case 5:
            stores.again(n);
            break;
        default:
            stores.clock += 41 * n;
            stores.steps();
            break;
        }
    }
    stores.quiet(10000);
    return 0;
}
