// fuzz-libs: media
// The retransmission link's frames as a peer may send them: cut by the link's framer, read by
// every command class of both ends. A frame that reads must write back to the same bytes, a packet
// reply never claims more than its frame, and the client's book takes the replies without fault.
#include "media/nack/NackCallback.h"
#include "media/nack/NackCommand.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/framing/ParseBuffer.h"
#include "net/framing/ParseRawData.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Observer : NackCallback::IRequestObserver
{
    void notify() override {}
};

bool sameBytes(NackCommand &c, quint8 type, const uint8_t *frame, int length)
{
    if (!c.writeAs(type))
        return false;
    return c.block.length == length && std::memcmp(c.block.data, frame, size_t(length)) == 0;
}

void check(NackCallback &book, const uint8_t *frame, int length, int payloadSize)
{
    const quint8 type = TypeHeadData::typeOf(frame[0]);
    const int body = length - 2;
    switch (type) {
    case NackConst::Request: {
        NackRequestCommand c;
        if (c.readFrame(frame, length) && (body == 0 || body == 48) && !sameBytes(c, type, frame, length))
            abort();
        if (body > 0 && body < 48 && c.readFrame(frame, length))
            abort();
        break;
    }
    case NackConst::Reply:
    case NackConst::RequestVideo:
    case NackConst::RequestAudio:
    case NackConst::CancelVideo:
    case NackConst::CancelVideoEcho:
    case NackConst::CancelAudio:
    case NackConst::CancelAudioEcho: {
        NackReplyCommand reply;
        NackRequestVideoCommand video;
        NackRequestAudioCommand audio;
        NackCancelCommand cancel;
        NackCommand &c = type == NackConst::Reply ? static_cast<NackCommand &>(reply)
                         : type == NackConst::RequestVideo ? static_cast<NackCommand &>(video)
                         : type == NackConst::RequestAudio ? static_cast<NackCommand &>(audio)
                                                            : static_cast<NackCommand &>(cancel);
        // Fixed-size bodies may carry trailing bytes; counted ones must fit exactly.
        const bool exact = type == NackConst::RequestVideo || type == NackConst::RequestAudio || body == c.frameSize() - 2;
        if (c.readFrame(frame, length) && exact && !sameBytes(c, type, frame, length))
            abort();
        if (type == NackConst::CancelVideoEcho && c.readFrame(frame, length)) {
            auto *echo = new NackCancelCommand;
            echo->number = cancel.number;
            if (!book.pushVideoCancel(echo))
                delete echo;
            delete book.takeVideoCancel();
            book.cancelVideo(cancel.number);
        }
        break;
    }
    case NackConst::ReplyVideo: {
        auto *c = new NackReplyVideoCommand(payloadSize);
        if (!c->readFrame(frame, length)) {
            delete c;
            break;
        }
        if (c->packet) {
            const H264_Rtp_Data &p = *c->packet;
            if (p.padding < 0 || p.wireLength() != body || std::memcmp(p.buffer, frame + 2, size_t(body)) != 0)
                abort();
            uint8_t out[NackFrames::MaxFrame];
            if (NackFrames::videoPacket(out, p) != length || std::memcmp(out, frame, size_t(length)) != 0)
                abort();
        }
        if (!book.pushVideoReply(c))
            delete c;
        delete book.takeVideoReply();
        break;
    }
    case NackConst::ReplyAudio: {
        auto *c = new NackReplyAudioCommand;
        if (!c->readFrame(frame, length)) {
            delete c;
            break;
        }
        if (c->packet) {
            if (c->packet->bufferSize != body)
                abort();
            uint8_t out[NackFrames::MaxFrame];
            const int n = NackFrames::audioPacket(out, *c->packet);
            NackReplyAudioCommand again;
            if (n > 0 && (!again.readFrame(out, n) || !again.packet || again.packet->extension.length2 != 0))
                abort();
        }
        if (!book.pushAudioReply(c))
            delete c;
        delete book.takeAudioReply();
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool once = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)once;
    if (size < 2 || size > 20000)
        return 0;
    // The first byte picks the payload size and how the stream is cut into reads.
    const int payloadSize = (data[0] & 1) ? RtpConst::PayloadSize : 40 + (data[0] >> 1);
    const int piece = 1 + (data[0] >> 2) * 37;
    const uint8_t *stream = data + 1;
    const int total = int(size) - 1;

    NackCallback book;
    Observer observer;
    book.attach(&observer);
    // Something pending for the replies to act on.
    for (quint16 f : {0, 1, 2, 258, 65535}) {
        auto *r = new NackRequestVideoCommand;
        r->frameNumber = f;
        r->needed = f == 1 ? NackConst::NeededUnknown : 2;
        if (book.postVideoRequest(r) != 0)
            delete r;
    }
    auto *audio = new NackRequestAudioCommand;
    audio->sequenceNumbers = {0, 77, 65535};
    if (book.postAudioRequest(audio) != 0)
        delete audio;

    const ParseRawData framer;
    ParseBuffer cursor(NackConst::FrameLimit, NackConst::CarryInitial);
    for (int at = 0; at < total; at += piece) {
        const int n = std::min(piece, total - at);
        const bool ok = framer.feed(cursor, stream + at, n, [&](const uint8_t *frame, int length) {
            if (length < 2 || length > NackConst::FrameLimit)
                abort();
            check(book, frame, length, payloadSize);
        });
        if (!ok)
            break;
    }
    while (ByteBuffer *b = book.takeOutgoing())
        delete b;
    book.detach();
    QList<quint16> frames;
    QList<quint16> numbers;
    book.resetAfterLoss(frames, numbers);
    return 0;
}
