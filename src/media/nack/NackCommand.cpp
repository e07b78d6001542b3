#include "media/nack/NackCommand.h"

#include "core/ByteCodec.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/wire/TransVerify.h"
#include "net/wire/WireCursor.h"

#include <QDebug>
#include <QUuid>

#include <cstring>

using namespace NackConst;

NackCommand::~NackCommand() = default;

bool NackCommand::write()
{
    const int body = bodySize();
    if (body < 0 || body > MaxBody || head.type > 31)
        return false;
    head.length = quint16(body);
    block.resize(HeadSize + body);
    if (!block.data || block.length != HeadSize + body)
        return false;
    if (!head.write(block.data, block.length))
        return false;
    WireWriter out(block.data, block.length, HeadSize);
    writeBody(out);
    return out.ok();
}

bool NackCommand::read()
{
    if (!head.read(block.data, block.length))
        return false;
    const int body = block.length - HeadSize;
    if (head.length != body)
        return false;
    WireReader in(block.data, block.length, HeadSize);
    return readBody(in, body);
}

bool NackCommand::readFrame(const uint8_t *frame, int length)
{
    block.lend(frame, length);
    const bool ok = read();
    block.detach();
    return ok;
}

bool NackCommand::writeAs(quint8 type)
{
    head.type = type;
    return write();
}

void NackRequestCommand::makeChallenge(const TransVerify &signer)
{
    const QByteArray raw = QUuid::createUuid().toRfc4122();
    std::memcpy(challenge, raw.constData(), ChallengeSize);
    signer.sign(challenge, tag);
    hasChallenge = true;
}

int NackRequestCommand::bodySize() const
{
    return hasChallenge ? ChallengeSize + TagSize : 0;
}

void NackRequestCommand::writeBody(WireWriter &out) const
{
    if (!hasChallenge)
        return;
    out.bytes(challenge, ChallengeSize);
    out.bytes(tag, TagSize);
}

bool NackRequestCommand::readBody(WireReader &in, int bodyLength)
{
    hasChallenge = false;
    if (bodyLength == 0)
        return true;
    if (!in.bytes(challenge, ChallengeSize) || !in.bytes(tag, TagSize))
        return false;
    hasChallenge = true;
    return true;
}

void NackReplyCommand::writeBody(WireWriter &out) const
{
    out.u32(receivedAt);
    out.u32(sentAt);
}

bool NackReplyCommand::readBody(WireReader &in, int)
{
    return in.u32(receivedAt) && in.u32(sentAt);
}

void NackRequestVideoCommand::writeBody(WireWriter &out) const
{
    out.u16(frameNumber);
    out.u16(quint32(packetNumbers.size()));
    for (quint16 n : packetNumbers)
        out.u16(n);
    out.u16(needed);
}

bool NackRequestVideoCommand::readBody(WireReader &in, int bodyLength)
{
    quint16 count = 0;
    if (!in.u16(frameNumber) || !in.u16(count) || bodyLength != 6 + 2 * int(count))
        return false;
    packetNumbers.resize(count);
    for (quint16 &n : packetNumbers)
        in.u16(n);
    return in.u16(needed);
}

NackReplyVideoCommand::NackReplyVideoCommand(int size)
    : payloadSize(size)
{
}

NackReplyVideoCommand::~NackReplyVideoCommand() = default;

int NackReplyVideoCommand::bodySize() const
{
    return packet ? packet->wireLength() : 2;
}

void NackReplyVideoCommand::writeBody(WireWriter &out) const
{
    if (packet)
        out.bytes(packet->buffer, packet->wireLength());
    else
        out.u16(frameNumber);
}

bool NackReplyVideoCommand::readBody(WireReader &in, int bodyLength)
{
    packet.reset();
    if (HeadSize + bodyLength <= VideoGoneMaxFrame)
        return in.u16(frameNumber);
    const uint8_t *body = block.data + HeadSize;
    auto received = std::make_unique<H264_Rtp_Data>();
    if (!received->parse(body, bodyLength, payloadSize)) {
        if (bodyLength >= RtpConst::VideoHeaderSize) {
            const int dataLength = readShortBE(body + 30);
            if (dataLength > payloadSize)
                qDebug() << "rtp video nack error" << payloadSize - dataLength;
        }
        return false;
    }
    frameNumber = received->extension.frameCounter;
    packet = std::move(received);
    return true;
}

void NackRequestAudioCommand::writeBody(WireWriter &out) const
{
    out.u16(quint32(sequenceNumbers.size()));
    for (quint16 n : sequenceNumbers)
        out.u16(n);
}

bool NackRequestAudioCommand::readBody(WireReader &in, int bodyLength)
{
    quint16 count = 0;
    if (!in.u16(count) || bodyLength != 2 + 2 * int(count))
        return false;
    sequenceNumbers.resize(count);
    for (quint16 &n : sequenceNumbers)
        in.u16(n);
    return in.ok();
}

NackReplyAudioCommand::NackReplyAudioCommand() = default;
NackReplyAudioCommand::~NackReplyAudioCommand() = default;

int NackReplyAudioCommand::bodySize() const
{
    return packet ? packet->bufferSize : 2;
}

void NackReplyAudioCommand::writeBody(WireWriter &out) const
{
    if (packet)
        out.bytes(packet->buffer, packet->bufferSize);
    else
        out.u16(sequenceNumber);
}

bool NackReplyAudioCommand::readBody(WireReader &in, int bodyLength)
{
    packet.reset();
    if (HeadSize + bodyLength <= AudioGoneMaxFrame)
        return in.u16(sequenceNumber);
    auto received = std::make_unique<Speex_Rtp_Data>();
    if (!received->parse(block.data + HeadSize, bodyLength))
        return false;
    sequenceNumber = received->header.sequenceNumber;
    packet = std::move(received);
    return true;
}

void NackCancelCommand::writeBody(WireWriter &out) const
{
    out.u16(number);
}

bool NackCancelCommand::readBody(WireReader &in, int)
{
    return in.u16(number);
}

namespace NackFrames {

int head(uint8_t *out, quint8 type, int bodyLength)
{
    TypeHeadData h;
    h.type = type;
    h.length = quint16(bodyLength);
    h.write(out, HeadSize);
    return HeadSize;
}

int number(uint8_t *out, quint8 type, quint16 value)
{
    head(out, type, 2);
    writeUShortBE(out + HeadSize, value);
    return HeadSize + 2;
}

int replyTimes(uint8_t *out, quint32 receivedAt, quint32 sentAt)
{
    head(out, Reply, 8);
    writeUIntBE(out + HeadSize, receivedAt);
    writeUIntBE(out + HeadSize + 4, sentAt);
    return HeadSize + 8;
}

int videoPacket(uint8_t *out, const H264_Rtp_Data &packet)
{
    const int length = packet.wireLength();
    if (!packet.buffer || length < RtpConst::VideoHeaderSize || length > MaxBody)
        return 0;
    head(out, ReplyVideo, length);
    std::memcpy(out + HeadSize, packet.buffer, size_t(length));
    return HeadSize + length;
}

int audioPacket(uint8_t *out, const Speex_Rtp_Data &packet)
{
    const int part1 = packet.extension.length1;
    const int length = RtpConst::AudioHeaderSize + part1;
    if (!packet.buffer || length > packet.bufferSize || length > MaxBody)
        return 0;
    head(out, ReplyAudio, length);
    uint8_t *body = out + HeadSize;
    std::memcpy(body, packet.buffer, size_t(length));
    if (packet.extension.length2 != 0 || packet.extension.timestamp2 != 0) {
        RtpAudioExtension first = packet.extension;
        first.length2 = 0;
        first.timestamp2 = 0;
        first.writeTo(body);
    }
    return HeadSize + length;
}

} // namespace NackFrames
