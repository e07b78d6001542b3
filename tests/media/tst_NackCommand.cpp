#include "WireBytes.h"
#include "media/nack/NackCommand.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/wire/TransVerify.h"

#include <QtTest>

namespace {

const uint8_t *bytes(const QByteArray &b)
{
    return reinterpret_cast<const uint8_t *>(b.constData());
}

// A video data packet as it travels: 32 header bytes and d payload bytes, with k, m and number.
QByteArray videoPacket(int d, int k, int m, int number, quint16 frame = 0x0102, quint16 declared = 0xFFFF)
{
    H264_Rtp_Data p(RtpConst::VideoHeaderSize + d, 0);
    p.header.extension = true;
    p.header.payloadType = RtpConst::PayloadTypeH264;
    p.header.sequenceNumber = 0x3344;
    p.extension.frameCounter = frame;
    p.extension.k = quint16(k);
    p.extension.m = quint8(m);
    p.extension.packetNumber = quint16(number);
    p.writeHeaderFields();
    if (declared != 0xFFFF)
        p.extension.dataLength = declared;
    p.writePacket();
    for (int i = 0; i < d; ++i)
        p.buffer[RtpConst::VideoHeaderSize + i] = uint8_t(i + 1);
    return QByteArray(reinterpret_cast<const char *>(p.buffer), p.bufferSize);
}

QByteArray audioPacket(int part1, int part2, quint16 sequence)
{
    Speex_Rtp_Data p(RtpConst::AudioHeaderSize + part1 + part2);
    p.header.extension = true;
    p.header.payloadType = RtpConst::PayloadTypeSpeex;
    p.header.sequenceNumber = sequence;
    p.extension.length1 = quint16(part1);
    p.extension.length2 = quint16(part2);
    p.extension.timestamp2 = part2 ? 0x11223344 : 0;
    p.writePacket();
    for (int i = 0; i < part1 + part2; ++i)
        p.buffer[RtpConst::AudioHeaderSize + i] = uint8_t(0xA0 + (i < part1 ? 1 : 2));
    return QByteArray(reinterpret_cast<const char *>(p.buffer), p.bufferSize);
}

QByteArray frame(quint8 type, const QByteArray &body)
{
    QByteArray f(2, 0);
    f[0] = char((type << 3) | (body.size() >> 8));
    f[1] = char(body.size() & 0xFF);
    return f + body;
}

QByteArray frameOf(NackCommand &c, quint8 type)
{
    if (!c.writeAs(type))
        return "write failed";
    return QByteArray(reinterpret_cast<const char *>(c.block.data), c.block.length);
}

} // namespace

class tst_NackCommand : public QObject
{
    Q_OBJECT

private slots:
    void writtenBytes_data();
    void writtenBytes();
    void readFrames_data();
    void readFrames();
    void serverFramesMatchCommands();
    void challengeIsSignedWithTheLinkKey();
};

void tst_NackCommand::writtenBytes_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");

    NackRequestCommand empty;
    QTest::newRow("type 1 empty") << frameOf(empty, 1) << hex("0800");
    NackReplyCommand reply;
    reply.receivedAt = 0x01020304;
    reply.sentAt = 0xFFFFFFFE;
    QTest::newRow("type 2 times") << frameOf(reply, 2) << hex("1008 01020304 FFFFFFFE");
    NackRequestVideoCommand video;
    video.frameNumber = 0xABCD;
    video.needed = 65535;
    QTest::newRow("type 3 n=0 has a 6-byte body") << frameOf(video, 3) << hex("1806 ABCD 0000 FFFF");
    video.packetNumbers = {2, 4, 6};
    video.needed = 2;
    QTest::newRow("type 3 three numbers") << frameOf(video, 3) << hex("180C ABCD 0003 0002 0004 0006 0002");
    NackReplyVideoCommand gone;
    gone.frameNumber = 9;
    QTest::newRow("type 4 gone") << frameOf(gone, 4) << hex("2002 0009");
    NackRequestAudioCommand audio;
    audio.sequenceNumbers = {0, 65535};
    QTest::newRow("type 5 two numbers") << frameOf(audio, 5) << hex("2806 0002 0000 FFFF");
    NackCancelCommand cancel;
    cancel.number = 100;
    QTest::newRow("type 7 cancel") << frameOf(cancel, 7) << hex("3802 0064");
    QTest::newRow("type 10 echo") << frameOf(cancel, 10) << hex("5002 0064");
    NackRequestVideoCommand tooMany;
    tooMany.packetNumbers.resize(NackRequestVideoCommand::MaxNumbers + 1);
    QTest::newRow("more numbers than 2047 bytes hold") << frameOf(tooMany, 3) << QByteArray("write failed");
}

void tst_NackCommand::writtenBytes()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, expected);
    QCOMPARE(written.toHex(' '), expected.toHex(' '));
}

void tst_NackCommand::readFrames_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<bool>("ok");
    // What the reader made of it: a short summary checked as text.
    QTest::addColumn<QString>("read");

    QTest::newRow("type 1, 2 bytes: empty request") << hex("0800") << true << "request";
    QTest::newRow("type 1, 50 bytes: challenge")
        << frame(1, QByteArray(16, 'c') + QByteArray(32, 't')) << true << "challenge";
    QTest::newRow("type 1, 3 bytes: refused") << frame(1, "x") << false << "";
    QTest::newRow("type 1, 49 bytes: refused") << frame(1, QByteArray(47, 'c')) << false << "";
    QTest::newRow("type 2 short body") << frame(2, hex("0000 0001")) << false << "";
    QTest::newRow("type 3 count fits") << hex("180A 0007 0002 0001 0003 0001") << true << "video 7 [1,3] needed 1";
    QTest::newRow("type 3 count beyond the body") << hex("1806 0007 0005 0001") << false << "";
    QTest::newRow("type 3 count short of the body") << hex("180A 0007 0001 0001 0003 0001") << false << "";
    QTest::newRow("type 4, 4 bytes: gone") << hex("2002 0014") << true << "gone 20";
    QTest::newRow("type 4, 34 bytes: still gone")
        << frame(4, hex("0015") + QByteArray(30, 'z')) << true << "gone 21";
    QTest::newRow("type 4, m=0: no padding") << frame(4, videoPacket(3, 1, 0, 1)) << true << "packet 258 #1 size 35 pad 0";
    QTest::newRow("type 4, m>0, d=500: padded to 1022")
        << frame(4, videoPacket(500, 3, 1, 2)) << true << "packet 258 #2 size 1054 pad 522";
    QTest::newRow("type 4, data length beyond the frame")
        << frame(4, videoPacket(10, 1, 1, 1, 0x0102, 11)) << false << "";
    QTest::newRow("type 4, data length beyond the payload size")
        << frame(4, videoPacket(1023, 1, 1, 1)) << false << "";
    QTest::newRow("type 4, 3 bytes: no number") << frame(4, "x") << false << "";
    QTest::newRow("type 5 sorted as sent") << hex("2806 0002 FFFF 0000") << true << "audio [65535,0]";
    QTest::newRow("type 5 count beyond the body") << hex("2804 0003 0001") << false << "";
    QTest::newRow("type 6, 27 bytes: gone") << frame(6, hex("0102") + QByteArray(23, 'z')) << true << "gone 258";
    QTest::newRow("type 6, 28 bytes: packet") << frame(6, audioPacket(1, 0, 77)) << true << "audio packet 77 part1 1";
    QTest::newRow("type 6, parts beyond the frame")
        << frame(6, audioPacket(3, 4, 77).left(30)) << false << "";
    QTest::newRow("type 8 echo") << hex("4002 0064") << true << "cancel 100";
    QTest::newRow("type 9 without its number") << hex("4800") << false << "";
}

void tst_NackCommand::readFrames()
{
    QFETCH(QByteArray, received);
    QFETCH(bool, ok);
    QFETCH(QString, read);

    const quint8 type = TypeHeadData::typeOf(quint8(received[0]));
    QString summary;
    bool result = false;
    switch (type) {
    case 1: {
        NackRequestCommand c;
        result = c.readFrame(bytes(received), received.size());
        summary = c.hasChallenge ? "challenge" : "request";
        break;
    }
    case 2: {
        NackReplyCommand c;
        result = c.readFrame(bytes(received), received.size());
        break;
    }
    case 3: {
        NackRequestVideoCommand c;
        result = c.readFrame(bytes(received), received.size());
        QStringList n;
        for (quint16 v : c.packetNumbers)
            n << QString::number(v);
        summary = QString("video %1 [%2] needed %3").arg(c.frameNumber).arg(n.join(',')).arg(c.needed);
        break;
    }
    case 4: {
        NackReplyVideoCommand c(RtpConst::PayloadSize);
        result = c.readFrame(bytes(received), received.size());
        summary = c.packet ? QString("packet %1 #%2 size %3 pad %4")
                                 .arg(c.frameNumber)
                                 .arg(c.packet->extension.packetNumber)
                                 .arg(c.packet->bufferSize)
                                 .arg(c.packet->padding)
                           : QString("gone %1").arg(c.frameNumber);
        if (c.packet) {
            QVERIFY(std::all_of(c.packet->buffer + c.packet->bufferSize - c.packet->padding,
                                c.packet->buffer + c.packet->bufferSize, [](uint8_t b) { return b == 0; }));
        }
        break;
    }
    case 5: {
        NackRequestAudioCommand c;
        result = c.readFrame(bytes(received), received.size());
        QStringList n;
        for (quint16 v : c.sequenceNumbers)
            n << QString::number(v);
        summary = QString("audio [%1]").arg(n.join(','));
        break;
    }
    case 6: {
        NackReplyAudioCommand c;
        result = c.readFrame(bytes(received), received.size());
        summary = c.packet ? QString("audio packet %1 part1 %2").arg(c.sequenceNumber).arg(c.packet->extension.length1)
                           : QString("gone %1").arg(c.sequenceNumber);
        break;
    }
    default: {
        NackCancelCommand c;
        result = c.readFrame(bytes(received), received.size());
        summary = QString("cancel %1").arg(c.number);
        break;
    }
    }
    QCOMPARE(result, ok);
    if (ok && !read.isEmpty())
        QCOMPARE(summary, read);
}

// The server writes replies straight from its stores; a client must read them like the commands.
void tst_NackCommand::serverFramesMatchCommands()
{
    uint8_t out[NackFrames::MaxFrame];

    QByteArray wire = videoPacket(500, 3, 1, 2);
    H264_Rtp_Data stored;
    QVERIFY(stored.parse(bytes(wire), wire.size(), RtpConst::PayloadSize));
    QCOMPARE(stored.padding, 522);
    int length = NackFrames::videoPacket(out, stored);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(out), length), frame(4, wire));

    // An audio reply leaves the redundant part out and says so in the extension.
    const QByteArray withCopy = audioPacket(5, 3, 0x4242);
    Speex_Rtp_Data audio;
    QVERIFY(audio.parse(bytes(withCopy), withCopy.size()));
    length = NackFrames::audioPacket(out, audio);
    QCOMPARE(length, 2 + 25 + 5);
    QByteArray expected = withCopy.left(25 + 5);
    expected.replace(19, 6, hex("0000 00000000"));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(out), length).toHex(' '), frame(6, expected).toHex(' '));
    NackReplyAudioCommand read;
    QVERIFY(read.readFrame(out, length));
    QCOMPARE(read.packet->extension.length1, quint16(5));
    QCOMPARE(read.packet->extension.length2, quint16(0));

    length = NackFrames::replyTimes(out, 1, 1);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(out), length), hex("1008 00000001 00000001"));
    QCOMPARE(NackConst::wrapTime(4294967295LL), 0u);
    QCOMPARE(NackConst::interval(4294967294u, 1u), 2u);
}

void tst_NackCommand::challengeIsSignedWithTheLinkKey()
{
    NackRequestCommand login;
    const TransVerify key(QByteArray("a key"));
    login.makeChallenge(key);
    const QByteArray wire = frameOf(login, 1);
    QCOMPARE(wire.size(), 50);
    NackRequestCommand read;
    QVERIFY(read.readFrame(bytes(wire), wire.size()));
    QVERIFY(read.hasChallenge);
    QVERIFY(key.verify(read.challenge, read.tag));
    QVERIFY(!TransVerify(QByteArray("another key")).verify(read.challenge, read.tag));
}

QTEST_GUILESS_MAIN(tst_NackCommand)
#include "tst_NackCommand.moc"
