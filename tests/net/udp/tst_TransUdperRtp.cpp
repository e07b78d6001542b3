#include "media/receive/RtpPackManager.h"
#include "media/receive/RtpPacker.h"
#include "media/receive/RtpReceiveCounter.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpHeader.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/udp/TransUdper.h"

#include <QUdpSocket>
#include <QtTest>

#include <memory>

// RTP datagrams on the wire reach the receive hub through the transport's receiver interface and
// are taken by the driver of their stream: malformed ones are counted and dropped, those of
// another stream are left over, and the last driver's removal switches reception off.
class tst_TransUdperRtp : public QObject
{
    Q_OBJECT

private slots:
    void packetsReachTheirStreamDriver();
};

namespace {

constexpr quint32 Stream = 0x51;

QByteArray videoDatagram(quint32 ssrc, quint16 sequence, int k, int m, int number, int dataLength)
{
    QByteArray d(32 + dataLength, 'A');
    auto *b = reinterpret_cast<unsigned char *>(d.data());
    RtpHeader h;
    h.extension = true;
    h.payloadType = 96;
    h.sequenceNumber = sequence;
    h.ssrc = ssrc;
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

void tst_TransUdperRtp::packetsReachTheirStreamDriver()
{
    const auto ownedUdper = std::make_unique<TransUdper>(true);
    TransUdper &udper = *ownedUdper;
    udper.setWatchAdapters(false);
    udper.payloadSize = RtpConst::PayloadSize;
    udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(udper.boundPort() != 0);
    const QString group = QStringLiteral("239.9.8.7");

    Rtp_VideoStock video;
    Rtp_AudioStock audio;
    QVERIFY(video.start(RtpConst::PayloadSize, RtpConst::StockPermits, 1, RtpConst::StockTimeout1,
                        RtpConst::StockTimeout2, RtpConst::ReceiverDepth));
    QVERIFY(audio.start(RtpConst::StockPermits, 1, RtpConst::StockTimeout1, RtpConst::StockTimeout2,
                        RtpConst::ReceiverDepth));
    RingQueue<MediaFrame> frames(8);
    RingQueue<Speex_Rtp_Data> sound(8);
    RtpReceiveCounter counter;
    counter.reset(1);
    RtpPacker packer(Stream, group, nullptr, nullptr, &counter);
    packer.setStocks(&video, &frames, &audio, &sound);

    RtpPackManager hub;
    hub.setUdper(&udper);
    hub.add(&packer);
    QVERIFY(hub.start(true, true));
    QVERIFY(udper.acceptVideo && udper.acceptAudio);
    QTRY_VERIFY(udper.joinedGroups().contains(group));

    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QByteArray grouped = videoDatagram(Stream, 9, 3, 1, 2, 100);
    const QByteArray alone = videoDatagram(Stream, 10, 1, 0, 1, 100);
    const QByteArray stranger = videoDatagram(Stream + 1, 4, 1, 0, 1, 100);
    const QByteArray audioPacket = QByteArray::fromHex("90620008" "00000e10" "00000051" "bede0001" "08"
                                                       "0002" "0001" "00000708" "444563");
    for (const QByteArray &d : {grouped, alone, stranger, audioPacket, grouped.left(40)})
        sender.writeDatagram(d, QHostAddress(group), udper.boundPort());

    // Two picture packets and one sound packet of the stream, by their wire bytes; the counter is
    // the pump's and is read once the pump has stopped.
    QTRY_COMPARE(packer.receivedBytes(), qint64(grouped.size() + alone.size() + audioPacket.size()));
    QTRY_COMPARE(hub.strayCount(), quint64(1));
    QTRY_COMPARE(udper.dropCount(TransUdper::DropMalformed), quint64(1));
    QVERIFY(video.hasData());
    QVERIFY(audio.hasData());

    // The last stream leaving stops the hub and the transport's reception of both kinds.
    QCOMPARE(hub.remove(Stream), &packer);
    QVERIFY(!hub.isRunning());
    QVERIFY(!udper.acceptVideo && !udper.acceptAudio);
    QTRY_VERIFY(!udper.joinedGroups().contains(group));
    QCOMPARE(counter.video().count, qint64(2));
    QCOMPARE(counter.audio().count, qint64(1));
    QCOMPARE(counter.video().highest, quint16(10));
    QCOMPARE(counter.audio().highest, quint16(8));

    udper.stop();
}

QTEST_GUILESS_MAIN(tst_TransUdperRtp)
#include "tst_TransUdperRtp.moc"
