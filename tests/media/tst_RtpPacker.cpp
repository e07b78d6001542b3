// The receive driver and its hub: packets offered in id order, frames handed to the player's ring
// with parity repair on a stepped clock, reports on their schedule, a store that grows for a far
// frame, stopping the stores' freeing threads, repair over a real retransmission link to a sender's
// store, and the payload sizes a receiver accepts from a command.
#include "media/nack/RtpNackHostWorker.h"
#include "media/nack/RtpNackLinkWorker.h"
#include "media/receive/IStatisticsObserver.h"
#include "media/receive/RtpPackManager.h"
#include "media/receive/RtpPacker.h"
#include "media/receive/RtpReceiveCounter.h"
#include "media/receive/RtpStreamReceiver.h"
#include "media/receive/StreamSource.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"

#include "BoundedLogLines.h"
#include "EncodedStream.h"
#include "LogCapture.h"

#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <memory>
#include <set>

class tst_RtpPacker : public QObject
{
    Q_OBJECT

private slots:
    void packetOfferedInIdOrder();
    void framesHandedOutWithParityRepair_data();
    void framesHandedOutWithParityRepair();
    void soundStepsLeaveThePictureStepAlone();
    void storeGrowsForAFarFrame();
    void stoppingWakesTheFreeingThreads();
    void lostPacketsAskedOfTheSender();
    void payloadSizeFromCommand_data();
    void payloadSizeFromCommand();
    void packetsOfAnotherAddress_data();
    void packetsOfAnotherAddress();
    void quietSenderTakenOverAtAKeyFrame();
    void contestedFramesOfAnUnshownIntervalAskForAKeyFrame();
    void frameThePlayerHadNoRoomForStopsItsInterval();
};

namespace {

constexpr quint32 StreamId = 0x5EED;

struct RtpPackerClock
{
    std::atomic<qint64> ms{1000};
    RtpStockClock fn() { return [this] { return ms.load(); }; }
};

struct Reports : IStatisticsObserver
{
    void statistics(int id, RtpReceiveCounter &counter) override
    {
        ids << id;
        expected << counter.expectedCount();
        received << counter.receivedCount();
        keyWanted << counter.keyFrameWanted;
    }
    QList<int> ids, expected, received;
    QList<bool> keyWanted;
};

// One receiving stream end on a stepped clock, stepped by the test's own calls.
struct RtpPackerReceiver
{
    explicit RtpPackerReceiver(RtpPackerClock &clock, quint32 id = StreamId, int ring = 200)
        : video(false, clock.fn())
        , frames(ring)
        , counter(clock.fn())
        , packer(id, QStringLiteral("239.1.2.3"), nullptr, &reports, &counter)
    {
        video.start(RtpConst::PayloadSize, RtpConst::StockPermits, 1, RtpConst::StockTimeout1,
                    RtpConst::StockTimeout2, RtpConst::ReceiverDepth);
        counter.reset(1);
        counter.start();
        packer.setStocks(&video, &frames, nullptr, nullptr);
    }
    ~RtpPackerReceiver() { video.release(); }

    // Steps until the driver has nothing to do.
    void settle(qint64 now)
    {
        std::unique_ptr<H264_Rtp_Data> none;
        for (int i = 0; i < 10000 && packer.takeVideo(now, none) >= 0; ++i) {
        }
    }
    // One frame's time (40 ms) stepped through, and the time it takes to hand out what is left.
    void frameTime(RtpPackerClock &clock)
    {
        settle(clock.ms);
        clock.ms += 40;
        settle(clock.ms);
    }
    void finish(RtpPackerClock &clock)
    {
        for (int i = 0; i < 100; ++i) {
            clock.ms += 20;
            settle(clock.ms);
        }
    }
    // Steps past the next report (at most ten seconds on); whether it asked for a key frame.
    bool nextReport(RtpPackerClock &clock)
    {
        const int before = reports.keyWanted.size();
        for (int i = 0; i < 600 && reports.keyWanted.size() == before; ++i) {
            clock.ms += 20;
            settle(clock.ms);
        }
        return reports.keyWanted.size() > before && reports.keyWanted.last();
    }
    QList<int> handedOut()
    {
        QList<int> numbers;
        while (MediaFrame *f = frames.pop()) {
            numbers << f->frameNumber;
            delete f;
        }
        return numbers;
    }

    Reports reports;
    Rtp_VideoStock video;
    RingQueue<MediaFrame> frames;
    RtpReceiveCounter counter;
    RtpPacker packer;
};

// A sound store beside the receiver's picture store, as a stream with sound has; the test releases
// it.
struct RtpPackerSound
{
    RtpPackerSound(RtpPackerClock &clock, RtpPackerReceiver &r)
        : audio(false, clock.fn())
        , sound(8)
    {
        audio.start(RtpConst::StockPermits, 1, RtpConst::StockTimeout1, RtpConst::StockTimeout2, RtpConst::ReceiverDepth);
        r.packer.setStocks(&r.video, &r.frames, &audio, &sound);
    }
    Rtp_AudioStock audio;
    RingQueue<Speex_Rtp_Data> sound;
};

// Groups the stream's packets by frame, in sending order.
std::vector<std::vector<const H264_Rtp_Data *>> framesOf(const EncodedStream &s)
{
    std::vector<std::vector<const H264_Rtp_Data *>> frames;
    for (const auto &p : s.video) {
        if (frames.empty() || frames.back().front()->extension.frameCounter != p->extension.frameCounter)
            frames.emplace_back();
        frames.back().push_back(p.get());
    }
    return frames;
}

const EncodedStream &longStream()
{
    static const EncodedStream s = EncodedStream::make(30);
    return s;
}

} // namespace

void tst_RtpPacker::packetOfferedInIdOrder()
{
    RtpPackerClock clock;
    RtpPackerReceiver five(clock, 5);
    RtpPackerReceiver nine(clock, 9);
    const H264_Rtp_Data &first = *EncodedStream::get().video.front();

    // Driver 5 steps without taking a packet of stream 9; driver 9 takes it.
    std::unique_ptr<H264_Rtp_Data> packet(copyOf(first));
    packet->header.ssrc = 9;
    QVERIFY(five.packer.takeVideo(clock.ms, packet) != 0);
    QVERIFY(packet);
    QCOMPARE(nine.packer.takeVideo(clock.ms, packet), 0);
    QVERIFY(!packet);
    QCOMPARE(nine.counter.video().count, qint64(1));
    QCOMPARE(five.counter.video().count, qint64(0));

    // Through the hub: the packet reaches its own driver whichever order they were added in; a
    // packet of no driver is left over.
    RtpPackManager hub(clock.fn());
    hub.add(&nine.packer);
    hub.add(&five.packer);
    for (quint32 ssrc : {5u, 9u, 7u}) {
        std::unique_ptr<H264_Rtp_Data> p(copyOf(first));
        p->header.ssrc = ssrc;
        p->writePacket();
        const QByteArray d = datagramOf(*p);
        QCOMPARE(hub.takeVideo(reinterpret_cast<const uint8_t *>(d.constData()), d.size(), RtpConst::PayloadSize, 0),
                 IRtpReceiver::Queued);
        hub.pumpOnce();
    }
    QCOMPARE(five.counter.video().count, qint64(1));
    QCOMPARE(nine.counter.video().count, qint64(2));
    QCOMPARE(hub.strayCount(), quint64(1));
    QList<RtpPacker *> back;
    QVERIFY(hub.takeAll(back));
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.front(), &five.packer);
}

void tst_RtpPacker::framesHandedOutWithParityRepair_data()
{
    QTest::addColumn<int>("lose"); // 0 nothing, 1 the first data packet of every frame, 2 every parity packet
    QTest::newRow("no loss") << 0;
    QTest::newRow("first data packet of every frame") << 1;
    QTest::newRow("every parity packet") << 2;
    QTest::newRow("as many data packets as the frame has parity, spread") << 3;
}

void tst_RtpPacker::framesHandedOutWithParityRepair()
{
    QFETCH(int, lose);
    RtpPackerClock clock;
    RtpPackerReceiver r(clock);
    const auto frames = framesOf(longStream());
    QVERIFY(frames.size() == 30);

    int sent = 0;
    QList<int> wanted;
    for (const auto &frame : frames) {
        wanted << frame.front()->extension.frameCounter;
        for (const H264_Rtp_Data *p : frame) {
            const bool parity = p->isParity();
            const int number = p->extension.packetNumber;
            const bool spread = !parity && number % 5 == 2 && (number - 2) / 5 < p->extension.m;
            if ((lose == 1 && number == 1) || (lose == 2 && parity) || (lose == 3 && spread))
                continue;
            std::unique_ptr<H264_Rtp_Data> packet(copyOf(*p));
            QCOMPARE(r.packer.takeVideo(clock.ms, packet), 0);
            ++sent;
        }
        r.frameTime(clock);
    }
    r.finish(clock);
    QCOMPARE(r.handedOut(), wanted);
    QCOMPARE(r.video.rebuiltCount() > 0, lose == 1 || lose == 3);
    QCOMPARE(r.packer.droppedFrames(), 0);

    // The first report came 300 ms after start and counted every packet that arrived.
    QVERIFY(!r.reports.ids.isEmpty());
    QCOMPARE(r.reports.ids.front(), int(StreamId));
    QCOMPARE(r.counter.video().count, qint64(sent));
}

void tst_RtpPacker::soundStepsLeaveThePictureStepAlone()
{
    // A stream with sound: the hub steps the picture and then the sound of the driver every pass,
    // a millisecond apart. The key frame lacks one packet that parity rebuilds; the picture store's
    // cursors must reach it between packets, although the sound step finds nothing to do.
    RtpPackerClock clock;
    RtpPackerReceiver r(clock);
    RtpPackerSound withSound(clock, r);
    Rtp_AudioStock &audio = withSound.audio;
    const auto frames = framesOf(longStream());
    for (const H264_Rtp_Data *p : frames.front()) {
        if (p->extension.packetNumber == 2)
            continue;
        std::unique_ptr<H264_Rtp_Data> packet(copyOf(*p));
        QCOMPARE(r.packer.takeVideo(clock.ms, packet), 0);
    }
    RtpPackManager hub(clock.fn());
    hub.add(&r.packer);
    for (int t = 0; t < 400; ++t) {
        clock.ms += 1;
        hub.pumpOnce();
    }
    QCOMPARE(r.handedOut(), QList<int>{frames.front().front()->extension.frameCounter});
    QCOMPARE(r.video.rebuiltCount(), 1);
    QList<RtpPacker *> back;
    hub.takeAll(back);
    audio.release();
}

void tst_RtpPacker::storeGrowsForAFarFrame()
{
    RtpPackerClock clock;
    RtpPackerReceiver r(clock);
    const int before = r.video.tableSize();
    const H264_Rtp_Data &first = *EncodedStream::get().video.front();
    std::unique_ptr<H264_Rtp_Data> packet(copyOf(first));
    QCOMPARE(r.packer.takeVideo(clock.ms, packet), 0);
    // Frames as far ahead as a receiver follows (a run of packets in sequence, more than a second
    // on), more than the table has room for.
    r.packer.startThreads();
    clock.ms += RtpConst::RestartQuietMs;
    for (int i = 0; i < RtpConst::RestartRunPackets; ++i) {
        packet.reset(copyOf(first));
        packet->extension.frameCounter = quint16(first.extension.frameCounter + RtpConst::VideoJumpWindow - 8 + i);
        packet->header.sequenceNumber = quint16(first.header.sequenceNumber + 1 + i);
        packet->header.marker = false; // no key frame: the run must be whole
        packet->writePacket();
        QCOMPARE(r.packer.takeVideo(clock.ms, packet), 0);
    }
    r.packer.stopThreads();
    QVERIFY(r.video.tableSize() > before);
    // The run's last frame waits, and so does the first one: a key frame never completed does not
    // end the reader's wait for a key frame, so it is given up only with the wait's time-out.
    QCOMPARE(r.video.pendingCount(), 2);
}

// Each store's freeing thread sleeps until its store says a slot may go, bounded by a second as a
// safety net only: stopping wakes it, or every stop or switch of a stream would take that second.
// With no packet stored, nothing but the stop moves the stores' signals.
void tst_RtpPacker::stoppingWakesTheFreeingThreads()
{
    RtpPackerClock clock;
    RtpPackerReceiver r(clock);
    RtpPackerSound withSound(clock, r);
    Rtp_AudioStock &audio = withSound.audio;
    r.packer.startThreads();
    const std::uint64_t videoSeen = r.video.freeSignal().generation();
    const std::uint64_t audioSeen = audio.freeSignal().generation();
    r.packer.stopThreads();
    QVERIFY2(r.video.freeSignal().generation() > videoSeen, "the picture store's freeing thread was left to its bound");
    QVERIFY2(audio.freeSignal().generation() > audioSeen, "the sound store's freeing thread was left to its bound");
    audio.release();
}

void tst_RtpPacker::packetsOfAnotherAddress_data()
{
    QTest::addColumn<bool>("learned"); // the receiver is told the sender's address, or learns it
    QTest::newRow("the sender's address is known") << false;
    QTest::newRow("the sender's address is learned") << true;
}

// Another host of the LAN reads the stream's id and frame numbers off one packet and sends packets
// for the frames to come, each one whole with k = 1 (its picture would be shown, and the real
// packets of the frame refused). The receiver takes the stream from its sender's address only:
// every frame it hands out is the sender's. One that learns the address (the forger's packet
// comes first) keeps the packets it learns from: the sender's key frame is not lost to it.
void tst_RtpPacker::packetsOfAnotherAddress()
{
    QFETCH(bool, learned);
    constexpr quint32 Sender = 0x0A000007;
    constexpr quint32 Forger = 0x0A000063;
    const auto frames = framesOf(longStream());
    // What the stream hands out without the forger.
    QList<QByteArray> clean;
    QList<QByteArray> shown;
    int forged = 0;
    for (bool attacked : {false, true}) {
        RtpPackerClock clock;
        RtpPackerReceiver r(clock);
        r.packer.setSource(learned ? StreamSource::learned() : StreamSource::fixed(Sender));
        for (size_t f = 0; f < frames.size(); ++f) {
            if (attacked && f + 1 < frames.size()) {
                std::unique_ptr<H264_Rtp_Data> fake(copyOf(*frames[f + 1].front()));
                fake->extension.k = 1;
                fake->extension.m = 1;
                fake->header.marker = true;
                fake->writePacket();
                fake->source = Forger;
                QCOMPARE(r.packer.takeVideo(clock.ms, fake), 0);
                ++forged;
            }
            for (const H264_Rtp_Data *p : frames[f]) {
                std::unique_ptr<H264_Rtp_Data> packet(copyOf(*p));
                packet->source = Sender;
                QCOMPARE(r.packer.takeVideo(clock.ms, packet), 0);
            }
            r.frameTime(clock);
        }
        r.finish(clock);
        QList<QByteArray> &out = attacked ? shown : clean;
        while (MediaFrame *frame = r.frames.pop()) {
            out << QByteArray(reinterpret_cast<const char *>(frame->data), frame->size);
            delete frame;
        }
        if (attacked)
            QCOMPARE(r.packer.foreignCount(), forged);
    }
    QCOMPARE(clean.size(), int(frames.size()));
    QCOMPARE(shown, clean);
}

// A receiver that learned its sender's address: once that sender has gone quiet, another address
// takes the stream only from a key frame, and while it waits for one the reports ask for it (the
// store, whose frames all came whole, would not).
void tst_RtpPacker::quietSenderTakenOverAtAKeyFrame()
{
    constexpr quint32 Sender = 0x0A000007;
    constexpr quint32 Newcomer = 0x0A000063;
    const auto frames = framesOf(longStream());
    RtpPackerClock clock;
    RtpPackerReceiver r(clock);
    r.packer.setSource(StreamSource::learned());
    const auto offer = [&](const std::vector<const H264_Rtp_Data *> &frame, quint32 from) {
        for (const H264_Rtp_Data *p : frame) {
            std::unique_ptr<H264_Rtp_Data> packet(copyOf(*p));
            packet->source = from;
            QCOMPARE(r.packer.takeVideo(clock.ms, packet), 0);
        }
        r.frameTime(clock);
    };
    for (size_t f = 0; f < 10; ++f)
        offer(frames[f], Sender);
    QCOMPARE(r.handedOut().size(), 10);
    QVERIFY(!r.video.expectsKeyFrame());
    const qint64 lastTaken = clock.ms - 40;

    // Within the quiet another address's frames are dropped.
    int dropped = 0;
    for (size_t f = 10; f < 12; ++f) {
        offer(frames[f], Newcomer);
        dropped += int(frames[f].size());
    }
    QCOMPARE(r.packer.foreignCount(), dropped);

    // After it, frames between key frames are still dropped, and the report asks for a key frame.
    clock.ms = lastTaken + StreamSource::RelearnQuietMs;
    for (size_t f = 12; f < 14; ++f) {
        offer(frames[f], Newcomer);
        dropped += int(frames[f].size());
    }
    QCOMPARE(r.packer.foreignCount(), dropped);
    QVERIFY2(r.nextReport(clock), "the report after the quiet asked for no key frame");
    // Its key frame takes the stream: nothing of it is dropped.
    const qint64 counted = r.counter.video().count;
    offer(frames[0], Newcomer);
    offer(frames[1], Newcomer);
    QCOMPARE(r.packer.foreignCount(), dropped);
    QCOMPARE(r.counter.video().count, counted + qint64(frames[0].size() + frames[1].size()));
}

// Frames of a key-frame interval whose key frame never came, each with a one-packet frame another
// host sent with the sender's address ahead of it (it reads the stream's numbers and interval off
// the stream): the store passes them unshown, though all their packets came, and so waits for no
// key frame. The report asks for one all the same, within the second a wish waits.
void tst_RtpPacker::contestedFramesOfAnUnshownIntervalAskForAKeyFrame()
{
    const auto frames = framesOf(longStream());
    RtpPackerClock clock;
    RtpPackerReceiver r(clock);
    const auto offer = [&](const std::vector<const H264_Rtp_Data *> &frame) {
        for (const H264_Rtp_Data *p : frame) {
            std::unique_ptr<H264_Rtp_Data> packet(copyOf(*p));
            QCOMPARE(r.packer.takeVideo(clock.ms, packet), 0);
        }
        r.frameTime(clock);
    };
    for (size_t f = 0; f < 10; ++f)
        offer(frames[f]);
    QCOMPARE(r.handedOut().size(), 10);
    QVERIFY(!r.nextReport(clock));

    const quint16 next = quint16(frames[0].front()->extension.keyFrameCounter + 1);
    const auto ofNext = [next](H264_Rtp_Data *p) {
        p->extension.keyFrameCounter = next;
        if (p->isParity())
            p->writeParityHead();
        else
            p->writePacket();
        return p;
    };
    for (size_t f = 10; f < 14; ++f) {
        std::unique_ptr<H264_Rtp_Data> forged(ofNext(copyOf(*frames[f].front())));
        forged->header.sequenceNumber = quint16(forged->header.sequenceNumber + 20000);
        forged->extension.k = 1;
        forged->extension.m = 0;
        forged->bufferSize = RtpConst::VideoHeaderSize + forged->extension.dataLength;
        forged->padding = 0;
        forged->writePacket();
        QCOMPARE(r.packer.takeVideo(clock.ms, forged), 0);
        std::vector<const H264_Rtp_Data *> own;
        std::vector<std::unique_ptr<H264_Rtp_Data>> held;
        for (const H264_Rtp_Data *p : frames[f]) {
            held.emplace_back(ofNext(copyOf(*p)));
            own.push_back(held.back().get());
        }
        offer(own);
    }
    const qint64 offered = clock.ms;
    QVERIFY2(r.nextReport(clock), "the report after frames passed unshown asked for no key frame");
    QVERIFY(clock.ms - offered <= RtpReceiveCounter::WishPeriod);
    QCOMPARE(r.handedOut().size(), 0);
}

void tst_RtpPacker::lostPacketsAskedOfTheSender()
{
    // The sender's end: its stores hold the whole stream, its server answers on loopback.
    const EncodedStream &s = longStream();
    Rtp_VideoStock senderVideo;
    Rtp_AudioStock senderAudio;
    senderVideo.start(RtpConst::PayloadSize, RtpConst::StockPermits, 0, RtpConst::StockTimeout1,
                      RtpConst::StockTimeout2, 0);
    senderAudio.start(RtpConst::StockPermits, 0, RtpConst::StockTimeout1, RtpConst::StockTimeout2, 0);
    for (const auto &p : s.video) {
        H264_Rtp_Data *c = copyOf(*p);
        if (senderVideo.write(c) != 0)
            delete c;
        while (senderVideo.decodeStep(true)) {
        }
    }
    for (const auto &p : s.audio) {
        Speex_Rtp_Data *c = copyOf(*p);
        if (senderAudio.write(c) != 0)
            delete c;
        while (senderAudio.decodeStep(true)) {
        }
    }
    QSemaphore permits(RtpConst::StockPermits);
    const auto ownedServer = std::make_unique<RtpNackHostWorker>();
    RtpNackHostWorker &server = *ownedServer;
    server.setSources(&senderVideo, &senderAudio, &permits);
    server.start("127.0.0.1", 0, 1);
    QTRY_VERIFY(server.port() != 0);

    LogCapture log;
    RtpPackManager hub;
    // The pump sleeps until a packet comes, the link hands it a reply or a store's wait ends (the
    // last frames are asked for and handed out after the packets stopped): with nothing else to
    // wake it, a missed wake stalls it for an hour.
    hub.setIdleBound(std::chrono::hours(1));
    RtpStreamReceiver receiver(&hub);
    RtpStreamReceiver::Config config;
    config.ssrc = StreamId;
    config.group = QStringLiteral("239.1.2.3");
    config.payloadSize = RtpConst::PayloadSize;
    config.audio = true;
    QVERIFY(receiver.start(config));
    QVERIFY(receiver.connectTo("127.0.0.1", server.port()));
    QTRY_VERIFY(receiver.link()->verifiedLinks() > 0);
    QVERIFY(hub.start(true, true));

    // One packet more than its parity can rebuild is lost in every third frame. Only every
    // third sound packet is on the wire, as the sender sends them.
    const auto frames = framesOf(s);
    int lostPackets = 0;
    for (size_t f = 0; f < frames.size(); ++f) {
        for (const H264_Rtp_Data *p : frames[f]) {
            if (f % 3 == 1 && p->extension.packetNumber <= p->extension.m + 1) {
                ++lostPackets;
                continue;
            }
            const QByteArray d = datagramOf(*p);
            QCOMPARE(hub.takeVideo(reinterpret_cast<const uint8_t *>(d.constData()), d.size(), RtpConst::PayloadSize, 0),
                     IRtpReceiver::Queued);
        }
        if (f < s.audio.size() && f % 3 == 0) {
            const QByteArray d = datagramOf(*s.audio[f]);
            QCOMPARE(hub.takeAudio(reinterpret_cast<const uint8_t *>(d.constData()), d.size(), 0), IRtpReceiver::Queued);
        }
        QTest::qWait(40);
    }

    QList<int> handedOut;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
        while (MediaFrame *frame = receiver.videoFrames()->pop()) {
            handedOut << frame->frameNumber;
            delete frame;
        }
        return handedOut.size() == int(frames.size());
    }()), 10000);
    for (size_t f = 0; f < frames.size(); ++f)
        QCOMPARE(handedOut[int(f)], int(frames[f].front()->extension.frameCounter));
    // Complete frames, repaired by retransmission where parity fell short.
    QVERIFY(log.count(QStringLiteral("nack video")) > 0);
    QCOMPARE(log.count(QStringLiteral("frame broken")), 0);
    QVERIFY(receiver.packer()->repairedBytes() > 0);
    QTRY_COMPARE(receiver.book().pendingVideoCount(), 0);

    // Sound: packets 0 and 3 came on the wire, 1 and 2 by request or from 3's redundant copy.
    std::set<int> sound;
    QTRY_VERIFY(([&] {
        while (Speex_Rtp_Data *p = receiver.audioFrames()->pop()) {
            sound.insert(p->header.sequenceNumber);
            delete p;
        }
        return sound.size() == 4;
    }()));
    QCOMPARE(*sound.begin(), int(s.audio.front()->header.sequenceNumber));

    QElapsedTimer stopping;
    stopping.start();
    hub.stop();
    QVERIFY2(stopping.elapsed() < 10000, "stop waited for the idle bound");
    receiver.stop();
    QCOMPARE(hub.count(), 0);
    server.stop();
    senderVideo.release();
    senderAudio.release();
    QVERIFY(lostPackets > 0);
    // A request per damaged frame: the first written in full, the others counted and written as
    // one summary when the stream ended.
    int requests = 0;
    int written = 0;
    for (const QString &line : log.linesStartingWith(QStringLiteral("nack video"))) {
        requests += boundedLogOccurrences(line, QStringLiteral("nack video"));
        written += line.contains(QLatin1String(" more in ")) ? 0 : 1;
    }
    QVERIFY2(requests >= int(frames.size()) / 3, QByteArray::number(requests));
    QCOMPARE(written, 1);
}

void tst_RtpPacker::payloadSizeFromCommand_data()
{
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<bool>("started");
    QTest::newRow("1022, every stream's") << 1022 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("62, too small") << 62 << false;
    QTest::newRow("1438, largest in one frame") << 1438 << true;
    QTest::newRow("1446, beyond one frame") << 1446 << false;
    QTest::newRow("8190, far beyond") << 8190 << false;
    QTest::newRow("65535") << 65535 << false;
    QTest::newRow("1021, off the stores' alignment") << 1021 << false;
}

void tst_RtpPacker::payloadSizeFromCommand()
{
    QFETCH(int, payloadSize);
    QFETCH(bool, started);
    RtpPackManager hub;
    RtpStreamReceiver receiver(&hub);
    RtpStreamReceiver::Config config;
    config.ssrc = StreamId;
    config.group = QStringLiteral("239.1.2.3");
    config.payloadSize = payloadSize;
    QCOMPARE(receiver.start(config), started);
    QCOMPARE(receiver.isStarted(), started);
    QCOMPARE(hub.count(), started ? 1 : 0);
    receiver.stop();
    QCOMPARE(hub.count(), 0);
}


// A frame the player's ring had no room for (a player held up) never reaches the decoder: the
// frames after it, decoded without it, are not handed out; the store waits for a key frame and the
// next report asks for one.
void tst_RtpPacker::frameThePlayerHadNoRoomForStopsItsInterval()
{
    const auto frames = framesOf(longStream());
    RtpPackerClock clock;
    RtpPackerReceiver r(clock, StreamId, 4);
    const auto offer = [&](size_t from, size_t to) {
        for (size_t f = from; f < to; ++f) {
            for (const H264_Rtp_Data *p : frames[f]) {
                std::unique_ptr<H264_Rtp_Data> packet(copyOf(*p));
                QCOMPARE(r.packer.takeVideo(clock.ms, packet), 0);
            }
            r.frameTime(clock);
        }
    };
    offer(0, 8);
    const QList<int> taken = r.handedOut();
    QVERIFY(!taken.isEmpty() && taken.size() < 8);
    for (int i = 0; i < taken.size(); ++i)
        QCOMPARE(taken[i], int(frames[size_t(i)].front()->extension.frameCounter));
    QCOMPARE(r.packer.droppedFrames(), 1);
    QVERIFY(r.video.expectsKeyFrame());
    offer(8, 12);
    QCOMPARE(r.handedOut(), QList<int>());
    QVERIFY2(r.nextReport(clock), "the report after a frame the player had no room for asked for no key frame");
}

QTEST_GUILESS_MAIN(tst_RtpPacker)
#include "tst_RtpPacker.moc"
