#pragma once

#include "media/nack/NackConst.h"
#include "net/wire/ByteBuffer.h"
#include "net/wire/TypeHeadData.h"

#include <QVector>
#include <QtGlobal>

#include <memory>

class H264_Rtp_Data;
class Speex_Rtp_Data;
class TransVerify;
class WireReader;
class WireWriter;

// The commands of the retransmission link. A command lives for one frame: the writer fills its
// fields, sets the head's type and calls write (the block then holds the whole frame); the reader
// lends it a received frame (head included) and calls read. Every reader checks the lengths the
// body declares against the frame it was given and refuses (false) what does not fit.
class NackCommand
{
public:
    NackCommand() = default;
    virtual ~NackCommand();
    NackCommand(const NackCommand &) = delete;
    NackCommand &operator=(const NackCommand &) = delete;

    // Sizes the block to frameSize, fills in the head's length and writes head and body. False when
    // the body does not fit the 11-bit length.
    virtual bool write();
    // Reads the head, then the body, from the block.
    virtual bool read();
    virtual int headSize() const { return NackConst::HeadSize; }

    int frameSize() const { return NackConst::HeadSize + bodySize(); }

    // Lends the frame to the block for one read and takes it back.
    bool readFrame(const uint8_t *frame, int length);
    // Sets the type and writes; the frame is then block.data / block.length.
    bool writeAs(quint8 type);

    ByteBuffer block;
    TypeHeadData head;

protected:
    virtual int bodySize() const { return 0; }
    virtual void writeBody(WireWriter &) const {}
    virtual bool readBody(WireReader &, int bodyLength)
    {
        Q_UNUSED(bodyLength)
        return true;
    }
};

// Type 1: the login with its challenge, or an empty request that a reply of type 2 times.
class NackRequestCommand : public NackCommand
{
public:
    // A fresh random challenge (a UUID's 16 bytes) and its tag.
    void makeChallenge(const TransVerify &signer);

    bool hasChallenge = false;
    uint8_t challenge[NackConst::ChallengeSize] = {};
    uint8_t tag[NackConst::TagSize] = {};

protected:
    int bodySize() const override;
    void writeBody(WireWriter &out) const override;
    // An empty body or a body of at least 48 bytes; 1 to 47 bytes is no request at all.
    bool readBody(WireReader &in, int bodyLength) override;
};

// Type 2: the server's clock when the request's batch arrived and when the reply was built. 0 and
// 0 refuse the login.
class NackReplyCommand : public NackCommand
{
public:
    quint32 receivedAt = 0;
    quint32 sentAt = 0;

protected:
    int bodySize() const override { return 8; }
    void writeBody(WireWriter &out) const override;
    bool readBody(WireReader &in, int bodyLength) override;
};

// Type 3: packets of one frame's FEC group that the receiver still lacks.
class NackRequestVideoCommand : public NackCommand
{
public:
    // The most packet numbers one frame can list.
    static constexpr int MaxNumbers = (NackConst::MaxBody - 6) / 2;

    quint16 frameNumber = 0;
    QVector<quint16> packetNumbers;
    quint16 needed = 0;

protected:
    int bodySize() const override { return 6 + 2 * packetNumbers.size(); }
    void writeBody(WireWriter &out) const override;
    // The count must fit the body exactly: n numbers and `needed` behind them.
    bool readBody(WireReader &in, int bodyLength) override;
};

// Type 4: one stored video or parity packet without its zero padding, or a gone notice.
class NackReplyVideoCommand : public NackCommand
{
public:
    explicit NackReplyVideoCommand(int payloadSize = 1022);
    ~NackReplyVideoCommand() override;

    int payloadSize = 0;
    quint16 frameNumber = 0;
    std::unique_ptr<H264_Rtp_Data> packet;

protected:
    int bodySize() const override;
    void writeBody(WireWriter &out) const override;
    // A packet whose data length passes the frame or the payload size is refused; the request stays
    // pending and is asked again.
    bool readBody(WireReader &in, int bodyLength) override;
};

// Type 5: missing audio packets by RTP sequence number.
class NackRequestAudioCommand : public NackCommand
{
public:
    static constexpr int MaxNumbers = (NackConst::MaxBody - 2) / 2;

    QVector<quint16> sequenceNumbers;

protected:
    int bodySize() const override { return 2 + 2 * sequenceNumbers.size(); }
    void writeBody(WireWriter &out) const override;
    bool readBody(WireReader &in, int bodyLength) override;
};

// Type 6: one stored audio packet (part 1 only when a server sends it), or a gone notice.
class NackReplyAudioCommand : public NackCommand
{
public:
    NackReplyAudioCommand();
    ~NackReplyAudioCommand() override;

    quint16 sequenceNumber = 0;
    std::unique_ptr<Speex_Rtp_Data> packet;

protected:
    int bodySize() const override;
    void writeBody(WireWriter &out) const override;
    bool readBody(WireReader &in, int bodyLength) override;
};

// Types 7 to 10: withdraw every request up to a video frame (7) or audio sequence number (9), and
// the server's echo (8, 10).
class NackCancelCommand : public NackCommand
{
public:
    quint16 number = 0;

protected:
    int bodySize() const override { return 2; }
    void writeBody(WireWriter &out) const override;
    bool readBody(WireReader &in, int bodyLength) override;
};

// Frames that servers write straight from their stores, byte for byte what the command classes
// write. Each returns the frame length written into out (which holds at least 2 + 2047 bytes).
namespace NackFrames {

constexpr int MaxFrame = NackConst::HeadSize + NackConst::MaxBody;

int head(uint8_t *out, quint8 type, int bodyLength);
int number(uint8_t *out, quint8 type, quint16 value);
int replyTimes(uint8_t *out, quint32 receivedAt, quint32 sentAt);
// A stored video or parity packet without its padding; 0 when it cannot be sent.
int videoPacket(uint8_t *out, const H264_Rtp_Data &packet);
// A stored audio packet with its redundant second part left out; 0 when it cannot be sent.
int audioPacket(uint8_t *out, const Speex_Rtp_Data &packet);

} // namespace NackFrames
