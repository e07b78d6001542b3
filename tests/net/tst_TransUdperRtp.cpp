#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/IRtpReceiver.h"
#include "net/RingQueue.h"
#include "net/TransUdper.h"

#include <QUdpSocket>
#include <QtTest>

// RTP datagrams on the wire reach the media side's own packet records through the transport's
// receiver interface: padded to the stream's payload size, malformed ones counted and dropped.
class tst_TransUdperRtp : public QObject
{
    Q_OBJECT

private slots:
    void packetsBecomeMediaRecords();
};

namespace {

// Stands in for the media receiver that is not built yet: the same records and queues.
class MediaReceiverStandIn : public IRtpReceiver
{
public:
    MediaReceiverStandIn() : video(RtpConst::ReceiverDepth), audio(RtpConst::ReceiverDepth) {}

    Result takeVideo(const uint8_t *datagram, int length, int payloadSize) override
    {
        auto *packet = new H264_Rtp_Data();
        if (!packet->parse(datagram, length, payloadSize)) {
            delete packet;
            return Malformed;
        }
        if (!video.push(packet)) {
            delete packet;
            return Full;
        }
        return Queued;
    }

    Result takeAudio(const uint8_t *datagram, int length) override
    {
        auto *packet = new Speex_Rtp_Data();
        if (!packet->parse(datagram, length)) {
            delete packet;
            return Malformed;
        }
        if (!audio.push(packet)) {
            delete packet;
            return Full;
        }
        return Queued;
    }

    RingQueue<H264_Rtp_Data> video;
    RingQueue<Speex_Rtp_Data> audio;
};

QByteArray videoDatagram(int k, int m, int number, int dataLength)
{
    QByteArray d(32 + dataLength, 'A');
    auto *b = reinterpret_cast<unsigned char *>(d.data());
    RtpHeader h;
    h.extension = true;
    h.payloadType = 96;
    h.sequenceNumber = 9;
    h.write(b);
    RtpVideoExtension e;
    e.k = quint16(k);
    e.m = quint8(m);
    e.packetNumber = quint16(number);
    e.dataLength = quint16(dataLength);
    e.write(b);
    return d;
}

} // namespace

void tst_TransUdperRtp::packetsBecomeMediaRecords()
{
    MediaReceiverStandIn receiver;
    TransUdper udper(true);
    udper.setWatchAdapters(false);
    udper.setRtpReceiver(&receiver);
    udper.payloadSize = RtpConst::PayloadSize;
    udper.acceptVideo = true;
    udper.acceptAudio = true;
    udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(udper.boundPort() != 0);
    const QString stream = QStringLiteral("239.9.8.7");
    udper.joinGroup(stream);
    QTRY_VERIFY(udper.joinedGroups().contains(stream));

    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QByteArray grouped = videoDatagram(3, 1, 2, 100);
    const QByteArray alone = videoDatagram(1, 0, 1, 100);
    const QByteArray audio = QByteArray::fromHex("90620008" "00000e10" "01020304" "bede0001" "08"
                                                 "0002" "0001" "00000708" "444563");
    sender.writeDatagram(grouped, QHostAddress(stream), udper.boundPort());
    sender.writeDatagram(alone, QHostAddress(stream), udper.boundPort());
    sender.writeDatagram(audio, QHostAddress(stream), udper.boundPort());
    sender.writeDatagram(grouped.left(40), QHostAddress(stream), udper.boundPort());

    QTRY_COMPARE(receiver.video.count(), 2);
    QTRY_COMPARE(receiver.audio.count(), 1);
    QTRY_COMPARE(udper.dropCount(TransUdper::DropMalformed), quint64(1));
    std::unique_ptr<H264_Rtp_Data> first(receiver.video.pop());
    QCOMPARE(first->bufferSize, 32 + RtpConst::PayloadSize);
    QCOMPARE(first->wireLength(), grouped.size());
    std::unique_ptr<H264_Rtp_Data> second(receiver.video.pop());
    QCOMPARE(second->bufferSize, alone.size());
    std::unique_ptr<Speex_Rtp_Data> sound(receiver.audio.pop());
    QCOMPARE(sound->extension.length1, quint16(2));

    udper.stop();
    udper.setRtpReceiver(nullptr);
}

QTEST_GUILESS_MAIN(tst_TransUdperRtp)
#include "tst_TransUdperRtp.moc"
