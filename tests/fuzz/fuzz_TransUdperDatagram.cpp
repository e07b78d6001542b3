// fuzz-libs: net media core
// The UDP receiver's sorting of datagrams by their first byte, down to the media packet records:
// whatever arrives is queued whole or dropped and counted, never read past its end.
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/udp/IRtpReceiver.h"
#include "net/udp/TransUdper.h"

#include <cstdlib>
#include <cstring>

namespace {

class MediaRecords : public IRtpReceiver
{
public:
    Result takeVideo(const uint8_t *datagram, int length, int payloadSize, quint32) override
    {
        H264_Rtp_Data packet;
        return packet.parse(datagram, length, payloadSize) ? Queued : Malformed;
    }
    Result takeAudio(const uint8_t *datagram, int length, quint32) override
    {
        Speex_Rtp_Data packet;
        return packet.parse(datagram, length) ? Queued : Malformed;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MediaRecords media;
    static TransUdper udper(true);
    if (size < 1 || size > 70000)
        return 0;
    // The first byte sets the acceptance flags; the rest is the datagram.
    udper.setRtpReceiver(&media);
    udper.acceptPieces = data[0] & 1;
    udper.acceptVideo = data[0] & 2;
    udper.acceptAudio = data[0] & 4;
    udper.payloadSize = (data[0] & 8) ? 1022 : 0;
    const int length = static_cast<int>(size - 1);
    auto *block = static_cast<uint8_t *>(std::malloc(size));
    std::memcpy(block, data + 1, size - 1);
    quint64 before = 0;
    for (int r = 0; r < TransUdper::DropReasonCount; ++r)
        before += udper.dropCount(TransUdper::DropReason(r));
    udper.onDatagram(nullptr, block, length, QStringLiteral("10.0.0.1"), 1);
    std::free(block);
    quint64 after = 0;
    for (int r = 0; r < TransUdper::DropReasonCount; ++r)
        after += udper.dropCount(TransUdper::DropReason(r));

    int queued = 0;
    while (DnsAnnouncement *a = udper.announcementQueue().pop()) {
        if (a->datagram.length != length || DnsAnnouncement::impliedLength(a->datagram.data, a->datagram.length) != length)
            __builtin_trap();
        a->parseIdentity();
        a->parseSeatInfo();
        a->parseNotice();
        delete a;
        ++queued;
    }
    while (PieceItem *p = udper.pieceQueue().pop()) {
        if (p->length != length || p->length <= 9 || p->length > 9 + 1280)
            __builtin_trap();
        delete p;
        ++queued;
    }
    if (queued > 1 || (queued == 1 && after != before))
        __builtin_trap();
    return 0;
}
