// fuzz-libs: media
// The packet stores' write path and steps, fed with a sequence of datagrams and clock moves.
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <QVector>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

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

void steps(Rtp_VideoStock &video, Rtp_AudioStock &audio)
{
    for (int i = 0; i < 8; ++i) {
        video.decodeStep(false);
        quint16 number = 0;
        QVector<quint16> list;
        quint16 needed = 0;
        video.nackStep(number, list, needed);
        std::unique_ptr<MediaFrame> frame;
        FrameReadInfo info;
        video.readFrame(frame, info);
        video.missingOf(number, list, needed);
        video.isConsumed(number);
        video.expireStep();
        video.freeExpired();

        audio.decodeStep(false);
        quint16 seq = 0;
        audio.nackStep(seq);
        std::unique_ptr<Speex_Rtp_Data> sound;
        audio.readFrame(sound);
        audio.expireStep();
        audio.freeExpired();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qint64 clock = 0;
    Rtp_VideoStock video(false, [&clock] { return clock; });
    Rtp_AudioStock audio(false, [&clock] { return clock; });
    video.start(RtpConst::PayloadSize, RtpConst::StockPermits, 1, RtpConst::StockTimeout1, RtpConst::StockTimeout2,
                RtpConst::ReceiverDepth);
    audio.start(RtpConst::StockPermits, 1, RtpConst::StockTimeout1, RtpConst::StockTimeout2, RtpConst::ReceiverDepth);
    StockReader *reader = video.openReader();

    size_t at = 0;
    int grows = 0;
    while (at + 3 <= size) {
        const uint8_t op = data[at];
        const int length = std::min<int>(data[at + 1] << 8 | data[at + 2], int(size - at - 3));
        const uint8_t *body = data + at + 3;
        at += 3 + size_t(length);
        clock += op >> 3;

        if ((op & 7) == 0 || (op & 7) == 1) {
            H264_Rtp_Data *packet = nullptr;
            if ((op & 7) == 0) {
                packet = new H264_Rtp_Data;
                if (!packet->parse(body, length, RtpConst::PayloadSize)) {
                    delete packet;
                    packet = nullptr;
                }
            } else {
                packet = rawRecord(body, length);
            }
            if (!packet)
                continue;
            int result = video.write(packet);
            if (result > 0 && result <= 12000 && grows < 4) {
                ++grows;
                if (reader) {
                    video.closeReader(reader);
                    reader = nullptr;
                }
                if (video.expand(result))
                    result = video.write(packet);
            }
            if (result != 0)
                delete packet;
        } else if ((op & 7) == 2) {
            auto *packet = new Speex_Rtp_Data;
            if (!packet->parse(body, length)) {
                delete packet;
                continue;
            }
            int result = audio.write(packet);
            if (result > 0 && result <= 12000 && grows < 4) {
                ++grows;
                if (audio.expand(result))
                    result = audio.write(packet);
            }
            if (result != 0)
                delete packet;
        } else if ((op & 7) == 3 && reader && length >= 2) {
            VideoGroupView view;
            const int k = video.readGroup(quint16(body[0] << 8 | body[1]), reader, view);
            for (int i = 0; i < k + view.m && k > 0; ++i) {
                const H264_Rtp_Data *p = view.packets[i].load();
                if (p && p->wireLength() > 0)
                    (void)p->buffer[p->wireLength() - 1];
            }
            video.advanceReader(reader);
        } else {
            clock += 40 * (op >> 3);
            steps(video, audio);
        }
    }
    clock += 10000;
    steps(video, audio);
    if (reader)
        video.closeReader(reader);
    return 0;
}
