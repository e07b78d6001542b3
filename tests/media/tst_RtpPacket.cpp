#include "media/rtp/H264Packer.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpAudioWriter.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpFrameWriter.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <QtEndian>
#include <QtTest>

namespace {

QByteArray hexOf(const unsigned char *bytes, int length)
{
    return QByteArray(reinterpret_cast<const char *>(bytes), length).toHex(' ');
}

QByteArray fromHex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A data datagram with the given extension fields and payload of dataLength bytes of 0x41.
QByteArray videoDatagram(int type, int k, int m, int number, int dataLength, int totalLength = -1)
{
    QByteArray d(32 + dataLength, 'A');
    auto *b = reinterpret_cast<unsigned char *>(d.data());
    RtpHeader h;
    h.extension = true;
    h.payloadType = quint8(type);
    h.sequenceNumber = 9;
    h.timestamp = 900;
    h.ssrc = 5;
    h.write(b);
    RtpVideoExtension e;
    e.k = quint16(k);
    e.m = quint8(m);
    e.packetNumber = quint16(number);
    e.dataLength = quint16(dataLength);
    e.write(b);
    if (totalLength >= 0)
        d.resize(totalLength);
    return d;
}

} // namespace

class tst_RtpPacket : public QObject
{
    Q_OBJECT

private slots:
    void videoLayout();
    void audioLayout();
    void ssrcZeroIsNeverSent();
    void parseVideo_data();
    void parseVideo();
    void parsePadsToPayloadSize();
    void parseAudio_data();
    void parseAudio();
    void payloadTypeOf_data();
    void payloadTypeOf();
};

void tst_RtpPacket::videoLayout()
{
    const unsigned char nal[] = {0x00, 0x00, 0x00, 0x01, 0x65, 0xAA, 0xBB, 0xCC};
    H264FrameInfo info{1, 1000, 990};
    auto data = H264Packer::pack(info, {{nal, 8, 4}}, RtpConst::PayloadSize, true);
    RtpFrameWriter writer(0x11223344, RtpConst::PayloadSize, 0xFFFF);
    auto packets = writer.writeFrame(std::move(data), 1);
    QCOMPARE(int(packets.size()), 2);

    const H264_Rtp_Data &d = *packets[0];
    QCOMPARE(d.wireLength(), 36);
    QCOMPARE(d.bufferSize, 32 + 1022);
    QCOMPARE(hexOf(d.buffer, d.wireLength()),
             QByteArray("90 e0 ff ff 00 01 5f 90 11 22 33 44 be de 00 01 0f 00 00 00 00 00 00 00 00 "
                        "00 01 01 00 01 00 04 65 aa bb cc"));

    // One data packet: the single matrix element is 1, so the parity region repeats the data's.
    const H264_Rtp_Data &p = *packets[1];
    QCOMPARE(p.wireLength(), 32 + 1022);
    QCOMPARE(hexOf(p.buffer, 39),
             QByteArray("90 61 00 00 00 01 5f 90 11 22 33 44 be de 00 01 0f 00 00 00 00 00 00 00 00 "
                        "00 01 01 00 02 00 04 65 aa bb cc 00 00 00"));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(p.buffer + 30), 1024),
             QByteArray(reinterpret_cast<char *>(d.buffer + 30), 1024));
    QCOMPARE(writer.nextSequence(), quint16(1));
}

void tst_RtpPacket::audioLayout()
{
    RtpAudioWriter writer(0x01020304, 7);
    auto first = writer.writeFrame(20, "AB", "c");
    QCOMPARE(hexOf(first->buffer, first->bufferSize),
             QByteArray("90 62 00 07 00 00 07 08 01 02 03 04 be de 00 01 08 00 02 00 00 00 00 00 00 41 42"));
    auto second = writer.writeFrame(40, "DE", "f");
    QCOMPARE(hexOf(second->buffer, second->bufferSize),
             QByteArray("90 62 00 08 00 00 0e 10 01 02 03 04 be de 00 01 08 00 02 00 01 00 00 07 08 44 45 63"));

    Speex_Rtp_Data parsed;
    QVERIFY(parsed.parse(second->buffer, second->bufferSize));
    QCOMPARE(parsed.time, qint64(40));
    QCOMPARE(parsed.extension.timestamp2, quint32(1800));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(parsed.part2()), 1), QByteArray("c"));
}

void tst_RtpPacket::ssrcZeroIsNeverSent()
{
    const unsigned char nal[] = {0x41, 0x01};
    RtpFrameWriter video(0, RtpConst::PayloadSize, 0);
    auto packets = video.writeFrame(H264Packer::pack({3, 0, 0}, {{nal, 2, 0}}, RtpConst::PayloadSize, true), 3);
    QCOMPARE(packets.front()->header.ssrc, quint32(1));
    RtpAudioWriter audio(0, 0);
    QCOMPARE(audio.writeFrame(0, "x", "y")->header.ssrc, quint32(1));
}

void tst_RtpPacket::parseVideo_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("data packet") << videoDatagram(96, 3, 1, 2, 100) << true;
    QTest::newRow("parity packet") << videoDatagram(97, 3, 1, 4, 1022) << true;
    QTest::newRow("no parity, full payload") << videoDatagram(96, 1, 0, 1, 1022) << true;
    QTest::newRow("31 bytes") << videoDatagram(96, 1, 0, 1, 0).left(31) << false;
    QTest::newRow("first byte 0x80") << videoDatagram(96, 1, 0, 1, 10).replace(0, 1, "\x80") << false;
    QTest::newRow("payload type 98") << videoDatagram(98, 1, 0, 1, 10) << false;
    QTest::newRow("k 0") << videoDatagram(96, 0, 1, 1, 10) << false;
    QTest::newRow("k + m beyond bound") << videoDatagram(96, 3900, 255, 1, 10) << false;
    QTest::newRow("k + m = 4096") << videoDatagram(96, 3841, 255, 1, 10) << true;
    QTest::newRow("k + m = 4097") << videoDatagram(96, 3842, 255, 1, 10) << false;
    QTest::newRow("packet number 0") << videoDatagram(96, 3, 1, 0, 10) << false;
    QTest::newRow("packet number k + m + 1") << videoDatagram(97, 3, 1, 5, 1022) << false;
    QTest::newRow("data packet numbered as parity") << videoDatagram(96, 3, 1, 4, 10) << false;
    QTest::newRow("parity packet numbered as data") << videoDatagram(97, 3, 1, 3, 1022) << false;
    QTest::newRow("data length beyond datagram") << videoDatagram(96, 3, 1, 1, 100, 120) << false;
    QTest::newRow("datagram beyond data length") << videoDatagram(96, 3, 1, 1, 100, 140) << false;
    QTest::newRow("data length beyond payload size") << videoDatagram(96, 1, 0, 1, 1023) << false;
    QTest::newRow("parity packet short") << videoDatagram(97, 3, 1, 4, 1021) << false;
    QTest::newRow("parity packet long") << videoDatagram(97, 3, 1, 4, 1023) << false;
}

void tst_RtpPacket::parseVideo()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    H264_Rtp_Data packet;
    QCOMPARE(packet.parse(reinterpret_cast<const unsigned char *>(datagram.constData()), datagram.size(),
                          RtpConst::PayloadSize),
             accepted);
    if (!accepted)
        QVERIFY(!packet.buffer);
}

void tst_RtpPacket::parsePadsToPayloadSize()
{
    const QByteArray withParity = videoDatagram(96, 3, 1, 2, 100);
    H264_Rtp_Data padded;
    QVERIFY(padded.parse(reinterpret_cast<const unsigned char *>(withParity.constData()), withParity.size(), 1022));
    QCOMPARE(padded.bufferSize, 1054);
    QCOMPARE(padded.padding, 922);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(padded.buffer) + 132, 922), QByteArray(922, '\0'));
    QCOMPARE(padded.time, qint64(10));
    QCOMPARE(padded.frameKind, 3);

    const QByteArray without = videoDatagram(96, 1, 0, 1, 100);
    H264_Rtp_Data plain;
    QVERIFY(plain.parse(reinterpret_cast<const unsigned char *>(without.constData()), without.size(), 1022));
    QCOMPARE(plain.bufferSize, 132);
    QCOMPARE(plain.padding, 0);
}

void tst_RtpPacket::parseAudio_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");
    const QByteArray good = fromHex("90 62 00 08 00 00 0e 10 01 02 03 04 be de 00 01 08 00 02 00 01 00 00 07 08 44 45 63");
    QTest::newRow("two parts") << good << true;
    QTest::newRow("24 bytes") << good.left(24) << false;
    QTest::newRow("parts beyond datagram") << good.left(26) << false;
    QTest::newRow("datagram beyond parts") << good + "x" << false;
    QTest::newRow("payload type 96") << QByteArray(good).replace(1, 1, "\x60") << false;
}

void tst_RtpPacket::parseAudio()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    Speex_Rtp_Data packet;
    QCOMPARE(packet.parse(reinterpret_cast<const unsigned char *>(datagram.constData()), datagram.size()), accepted);
}

void tst_RtpPacket::payloadTypeOf_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("type");
    QTest::newRow("video") << videoDatagram(96, 1, 0, 1, 4) << 96;
    QTest::newRow("parity") << videoDatagram(97, 1, 1, 2, 4) << 97;
    QTest::newRow("12 bytes") << videoDatagram(96, 1, 0, 1, 4).left(12) << -1;
    QTest::newRow("13 bytes") << videoDatagram(96, 1, 0, 1, 4).left(13) << 96;
    QTest::newRow("type 99") << videoDatagram(99, 1, 0, 1, 4) << -1;
}

void tst_RtpPacket::payloadTypeOf()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, type);
    QCOMPARE(H264_Rtp_Data::payloadTypeOf(reinterpret_cast<const unsigned char *>(datagram.constData()),
                                          datagram.size()),
             type);
}

QTEST_GUILESS_MAIN(tst_RtpPacket)
#include "tst_RtpPacket.moc"
