#include "media/rtp/FrameRateController.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpAudioWriter.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpDistributer.h"
#include "media/rtp/RtpFrameWriter.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/base/WorkSignal.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

struct Datagram
{
    QByteArray bytes;
    int payloadType() const { return quint8(bytes[1]) & 0x7F; }
    quint16 sequence() const { return quint16(quint8(bytes[2]) << 8 | quint8(bytes[3])); }
};

struct Receiver
{
    QUdpSocket socket;
    QList<Datagram> got;

    Receiver() { socket.bind(QHostAddress(QHostAddress::LocalHost), 0); }
    quint16 port() const { return socket.localPort(); }
    void drain()
    {
        while (socket.hasPendingDatagrams()) {
            QByteArray b(int(socket.pendingDatagramSize()), 0);
            socket.readDatagram(b.data(), b.size());
            got.append({b});
        }
    }
    bool waitFor(int count)
    {
        return QTest::qWaitFor([&] {
            socket.waitForReadyRead(5);
            drain();
            return got.size() >= count;
        }, 3000);
    }
};

// One sending stream end as a feature builds it.
struct Stream
{
    Rtp_VideoStock videoStore;
    Rtp_AudioStock audioStore;
    RtpPacketRing packets{10};
    RtpAudioRing audio{100};
    FrameRateController rate;
    QSemaphore semaphore{RtpConst::StockPermits};
    WorkSignal signal;
    RtpDistributer sender;
    RtpFrameWriter frames{0x42, RtpConst::PayloadSize, 500};
    RtpAudioWriter sounds{0x42, 100};
    Receiver a;
    Receiver b;

    explicit Stream(bool withAudio = true)
    {
        videoStore.start(RtpConst::PayloadSize, RtpConst::StockPermits, 0, RtpConst::StockTimeout1,
                         RtpConst::StockTimeout2, 0);
        audioStore.start(RtpConst::StockPermits, 0, RtpConst::StockTimeout1, RtpConst::StockTimeout2, 0);
        rate.reset(3, 25, 20);
        sender.setSources(&videoStore, &packets, &rate, &semaphore, 8);
        if (withAudio)
            sender.setAudioSources(&audioStore, &audio);
        sender.setSignal(&signal);
        // Only a notify wakes an idle sender here: a missed one stalls the stream for an hour.
        sender.setIdleBound(std::chrono::hours(1));
        sender.setTargets("127.0.0.1", a.port(), "127.0.0.1", b.port(), true);
    }
    ~Stream() { sender.stop(); }

    // A frame of one NAL unit of the given length: k data packets and their parity.
    void pushFrame(int nalLength, int kind = 1)
    {
        QByteArray nal(nalLength, 'v');
        nal[0] = char(kind == 1 ? 0x65 : 0x41);
        const std::vector<H264NalUnit> units {{reinterpret_cast<const uchar *>(nal.constData()), nal.size(), 0}};
        H264FrameInfo info;
        info.frameKind = kind;
        auto *list = new RtpPacketList;
        list->packets = frames.writeFrame(H264Packer::pack(info, units, RtpConst::PayloadSize, true), kind);
        QVERIFY(packets.push(list));
        signal.notify();
    }
    void pushAudio(int count)
    {
        for (int i = 0; i < count; ++i)
            QVERIFY(audio.push(sounds.writeFrame(i * 20, "frame", "copy").release()));
        signal.notify();
    }
    // Holds three permits elsewhere, starts the sender with one frame and lets it wait for the
    // frame's permits `waitMs` past the queue being taken.
    void frameWaitingForPermits(int minimumFps, int waitMs)
    {
        rate.reset(minimumFps, std::max(25, minimumFps), 20);
        QVERIFY(semaphore.tryAcquire(3));
        sender.start("127.0.0.1");
        pushFrame(200);
        QTRY_VERIFY(packets.isEmpty());
        QTest::qWait(waitMs);
    }
};

} // namespace

class tst_RtpDistributer : public QObject
{
    Q_OBJECT

private slots:
    void sendsAndStores();
    void targetSwitchesBetweenFrames();
    void slowPermitsDropTheRate();
    void stopWhileWaitingForPermits_data();
    void stopWhileWaitingForPermits();
    void soundGoesOnWhileAFrameWaits_data();
    void soundGoesOnWhileAFrameWaits();
    void bindFailureIsReported();
    void idleSenderSleepsUntilWork_data();
    void idleSenderSleepsUntilWork();
};

void tst_RtpDistributer::sendsAndStores()
{
    Stream s;
    QSignalSpy started(&s.sender, &RtpDistributer::startedChanged);
    s.sender.start("127.0.0.1");
    QCOMPARE(started.count(), 1);
    s.pushAudio(7);
    s.pushFrame(1500); // 2 data packets (fragments), 1 parity
    QVERIFY(s.a.waitFor(7 + 3));
    QTRY_COMPARE(s.sender.framesSent(), 1);

    QList<quint16> audioSent;
    QList<int> videoSizes;
    for (const Datagram &d : s.a.got) {
        if (d.payloadType() == 98)
            audioSent.append(d.sequence());
        else
            videoSizes.append(d.bytes.size());
    }
    // Every audio packet goes out, in order.
    QCOMPARE(audioSent, (QList<quint16>{100, 101, 102, 103, 104, 105, 106}));
    QCOMPARE(s.sender.audioPacketsTaken(), 7);
    QCOMPARE(s.sender.audioPacketsSent(), 7);
    // Data packets go out without their padding, the parity packet whole.
    QCOMPARE(videoSizes, (QList<int>{32 + 1022, 32 + 1500 - 1 - 1020 + 2, 32 + 1022}));
    QCOMPARE(s.b.got.size(), 0);

    QTRY_VERIFY(s.audioStore.hasData());
    StockReader *reader = s.audioStore.openReader();
    QVERIFY(reader);
    for (quint16 seq = 100; seq <= 106; ++seq) {
        const Speex_Rtp_Data *packet = nullptr;
        QCOMPARE(s.audioStore.readPacket(seq, reader, packet), 1);
    }
    s.audioStore.closeReader(reader);
    StockReader *videoReader = s.videoStore.openReader();
    QVERIFY(videoReader);
    VideoGroupView view;
    QCOMPARE(s.videoStore.readGroup(0, videoReader, view), 2);
    QCOMPARE(view.dataCount, 2);
    s.videoStore.closeReader(videoReader);

    // The sender gave its permits back.
    QCOMPARE(s.semaphore.available(), RtpConst::StockPermits);
    s.sender.stop();
    QVERIFY(!s.sender.isStarted());
    QCOMPARE(started.count(), 2);
}

void tst_RtpDistributer::targetSwitchesBetweenFrames()
{
    Stream s(false);
    s.sender.start("127.0.0.1");
    s.pushFrame(3000); // 3 data packets, 1 parity
    QVERIFY(s.a.waitFor(4));
    s.sender.selectTarget(false);
    s.pushFrame(3000);
    QVERIFY(s.b.waitFor(4));
    QCOMPARE(s.b.got.size(), 4);
    s.a.drain();
    QCOMPARE(s.a.got.size(), 4);
}

void tst_RtpDistributer::slowPermitsDropTheRate()
{
    Stream s(false);
    QVERIFY(s.semaphore.tryAcquire(3)); // replies hold 3 permits: the sender cannot take 8
    s.sender.start("127.0.0.1");
    s.pushFrame(200);
    QTRY_VERIFY(s.packets.isEmpty()); // the sender holds the frame and waits
    QTest::qWait(60); // longer than the slow wait of 40 ms
    s.semaphore.release(3);
    QVERIFY(s.a.waitFor(2));
    QTRY_COMPARE(s.sender.framesSent(), 1);
    QCOMPARE(s.rate.fps(), 3);
    QCOMPARE(s.rate.interval(), 334);
}

void tst_RtpDistributer::stopWhileWaitingForPermits_data()
{
    QTest::addColumn<int>("minimumFps");
    QTest::addColumn<int>("waitMs");

    QTest::newRow("while still trying") << 3 << 0;          // longest try 334 ms
    QTest::newRow("while waiting outright") << 100 << 40;   // longest try 10 ms
}

void tst_RtpDistributer::stopWhileWaitingForPermits()
{
    QFETCH(int, minimumFps);
    QFETCH(int, waitMs);

    Stream s(false);
    s.frameWaitingForPermits(minimumFps, waitMs);
    if (QTest::currentTestFailed())
        return;
    QElapsedTimer stopping;
    stopping.start();
    s.sender.stop();
    QVERIFY(stopping.elapsed() < 1000);
    QCOMPARE(s.sender.framesSent(), 0);
    QCOMPARE(s.semaphore.available(), RtpConst::StockPermits - 3);
    s.a.drain();
    QCOMPARE(s.a.got.size(), 0);
    s.semaphore.release(3);
}

void tst_RtpDistributer::soundGoesOnWhileAFrameWaits_data()
{
    // The same two ways of waiting for permits.
    stopWhileWaitingForPermits_data();
}

// Retransmission replies that hold permits for long (a loaded server, a lossy seat) hold the
// picture back, never the sound: every sound packet goes out at once, and into the store, from
// which the replies fetch what a seat lost.
void tst_RtpDistributer::soundGoesOnWhileAFrameWaits()
{
    QFETCH(int, minimumFps);
    QFETCH(int, waitMs);

    Stream s;
    s.frameWaitingForPermits(minimumFps, waitMs);
    if (QTest::currentTestFailed())
        return;
    s.pushAudio(7);
    QVERIFY(s.a.waitFor(7));
    QCOMPARE(s.sender.audioPacketsTaken(), 7);
    QCOMPARE(s.sender.framesSent(), 0);
    for (const Datagram &d : s.a.got)
        QCOMPARE(d.payloadType(), 98);
    // The sound went into the store for the replies as it came.
    StockReader *reader = s.audioStore.openReader();
    QVERIFY(reader);
    const Speex_Rtp_Data *packet = nullptr;
    QCOMPARE(s.audioStore.readPacket(105, reader, packet), 1);
    s.audioStore.closeReader(reader);

    s.semaphore.release(3);
    QTRY_COMPARE(s.sender.framesSent(), 1);
    QVERIFY(s.sender.longestPermitWaitMs() >= waitMs);
}

void tst_RtpDistributer::bindFailureIsReported()
{
    Stream s;
    QSignalSpy netError(&s.sender, &RtpDistributer::netErrorChanged);
    s.sender.start("192.0.2.1"); // not an address of this host
    QVERIFY(netError.wait(3000) || netError.count() > 0);
    QVERIFY(s.sender.netError());
    QVERIFY(s.sender.isStarted()); // the pipeline stays started; nothing is sent
    s.pushAudio(1);
    s.pushFrame(100);
    QVERIFY(s.sender.wait(3000)); // the thread ended without its send loop
    s.a.drain();
    QCOMPARE(s.a.got.size(), 0);
    s.sender.stop();
    QVERIFY(!s.sender.isStarted());
}

// A sender with nothing to send sleeps (its idle bound here is an hour): what an encoder queues
// wakes it at once, and so does stop.
void tst_RtpDistributer::idleSenderSleepsUntilWork_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("sound");

    QTest::newRow("a picture") << true << false;
    QTest::newRow("sound") << false << true;
    QTest::newRow("nothing, then stop") << false << false;
}

void tst_RtpDistributer::idleSenderSleepsUntilWork()
{
    QFETCH(bool, picture);
    QFETCH(bool, sound);

    Stream s;
    s.sender.start("127.0.0.1");
    // Long enough for the send loop to have found both rings empty and gone to sleep.
    QTest::qWait(50);
    if (picture) {
        s.pushFrame(200);
        QVERIFY(s.a.waitFor(2));
        QTRY_COMPARE(s.sender.framesSent(), 1);
    }
    if (sound) {
        s.pushAudio(1);
        QVERIFY(s.a.waitFor(1));
        QCOMPARE(s.a.got.front().payloadType(), 98);
    }
    QElapsedTimer stopping;
    stopping.start();
    s.sender.stop();
    QVERIFY2(stopping.elapsed() < 10000, "stop waited for the idle bound");
}

QTEST_GUILESS_MAIN(tst_RtpDistributer)
#include "tst_RtpDistributer.moc"
