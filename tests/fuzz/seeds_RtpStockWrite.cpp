// Writes the seeds of fuzz_RtpStockWrite into the folder given: streams as the stores meet them,
// in the target's input format (fuzz_RtpStockWrite.cpp). Each is a picture of 25 frames a second
// (a key frame each second, one to four data packets and their parity each) and sound of a packet
// each 20 ms, with the driver's steps between them:
//   receiver: 0.5 s as a receiver hears it, the sender held up 1.5 s in the middle of every fourth
//     frame (a busy PC), and its newest picture and sound packets and an older picture packet
//     coming again after the stream went on (duplicates on the network);
//   receiver-lossy: 0.5 s with every seventh packet lost, each lost picture packet coming a few
//     frames later (a repair), the retransmission readers looking frames up meanwhile, and the
//     receiving thread held up 1.5 s before every fourth frame;
//   sender: the first as a sender's stores keep it;
//   receiver-full: 0.24 s with the stream's own payload size.
// They are short: the fuzzer changes a byte of a short input more often.
// The stores let go of a slot 3 s after its last packet: every quiet here is shorter.
//   usage: seeds_RtpStockWrite <folder>
#include "media/rtp/H264Packer.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpAudioWriter.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpFrameWriter.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <vector>

namespace {

constexpr int SmallPayload = 126; // the target's small payload size

void record(QByteArray &out, int op, const unsigned char *bytes, int length)
{
    out.append(char(op));
    out.append(char(length >> 8));
    out.append(char(length & 0xFF));
    out.append(reinterpret_cast<const char *>(bytes), length);
}

void steps(QByteArray &out)
{
    record(out, 6, nullptr, 0);
}

void again(QByteArray &out, int n)
{
    record(out, 5 | (n << 3), nullptr, 0);
}

// ms: the stream's length; lossy: every seventh packet lost, the picture's coming again later;
// held: every fourth frame from the third on, the stream stops 1.5 s (in the middle of the frame, or
// before it when the receiving thread is held), and packets come again once it went on.
QByteArray stream(bool sender, bool fullPayload, int ms, bool lossy, bool held)
{
    const int n = fullPayload ? RtpConst::PayloadSize : SmallPayload;
    QByteArray out(1, char((sender ? 1 : 0) | (fullPayload ? 2 : 0)));
    RtpFrameWriter video(0x5151, n, 1000);
    RtpAudioWriter audio(0x5151, 30000);
    std::vector<QByteArray> later;
    int packets = 0;
    int frames = 0;
    // 250 (5 + 1) ms of quiet, the driver stepping meanwhile.
    const auto quiet = [&out] { record(out, 4 | (5 << 3), nullptr, 0); };
    for (int t = 0; t < ms; t += 20) {
        // Sound: 20 ms after the last record.
        const auto sound = audio.writeFrame(t, QByteArray(20, char('a' + t / 20 % 26)), QByteArray(6, 'r'));
        if (!lossy || ++packets % 7 != 0)
            record(out, 2 | (20 << 3), sound->buffer, sound->bufferSize);
        if (t % 40 == 0) {
            const bool key = frames % 25 == 0;
            const int k = key ? 4 : 1 + frames % 3;
            QByteArray body(k == 1 ? 50 : (k - 1) * (n - 2) + 2, '\0');
            for (int i = 0; i < body.size(); ++i)
                body[i] = char((frames * 7 + i) & 0xFF);
            body[0] = char(key ? 0x65 : 0x41);
            const H264NalUnit unit{reinterpret_cast<const unsigned char *>(body.constData()), int(body.size()), 0};
            const auto frame = video.writeFrame(H264Packer::pack({key ? 1 : 3, t, t}, {unit}, n, true), key ? 1 : 3);
            const bool stall = held && frames % 4 == 2;
            if (stall && lossy)
                quiet();
            for (size_t i = 0; i < frame.size(); ++i) {
                const auto &p = frame[i];
                if (lossy && ++packets % 7 == 0)
                    later.emplace_back(reinterpret_cast<const char *>(p->buffer), p->wireLength());
                else
                    record(out, 0, p->buffer, p->wireLength());
                if (stall && !lossy && i == 0)
                    quiet();
            }
            ++frames;
            if (stall && !lossy) {
                // The newest picture and sound packets and a picture packet six back, again.
                again(out, 0);
                again(out, 1);
                again(out, 12);
            }
            if (lossy && frames % 4 == 0) {
                // The repairs of the last frames, and the retransmission readers' lookups.
                for (const QByteArray &p : later)
                    record(out, 0, reinterpret_cast<const unsigned char *>(p.constData()), int(p.size()));
                later.clear();
                const unsigned char numbers[4] = {0, quint8(frames - 3), 0, quint8(frames - 2)};
                record(out, 3, numbers, 4);
            }
        }
        steps(out);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const struct
    {
        const char *name;
        QByteArray bytes;
    } seeds[] = {
        {"receiver", stream(false, false, 500, false, true)},
        {"receiver-lossy", stream(false, false, 500, true, true)},
        {"sender", stream(true, false, 500, false, true)},
        {"receiver-full", stream(false, true, 240, false, false)},
    };
    for (const auto &seed : seeds) {
        QFile file(folder.filePath(QString::fromLatin1(seed.name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
