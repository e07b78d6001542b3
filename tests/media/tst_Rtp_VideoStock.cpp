#include "media/rtp/FecCoder.h"
#include "media/rtp/H264Packer.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpFrameWriter.h"
#include "media/rtp/Rtp_VideoStock.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr int N = RtpConst::PayloadSize;

// A sender that makes frames of a chosen packet count, and the wire copies a receiver parses.
struct Source
{
    explicit Source(int firstSequence = 100) : writer(0x5151, N, firstSequence) {}

    RtpFrameWriter writer;
    int frames = 0;

    // kind 1 key frame, 3 other; k data packets (one NAL unit cut into fragments). A frame that does
    // not assemble has no fragment that begins its unit (or, of one packet, an impossible
    // aggregate): whole, with its parity agreeing, and no access unit.
    H264Packer::Packets frame(int kind, int k, bool assembles = true)
    {
        QByteArray body(k == 1 ? 50 : std::max(N + 1, (k - 1) * (N - 2) + 2), '\0');
        for (int i = 0; i < body.size(); ++i)
            body[i] = char((frames * 7 + i) & 0xFF);
        body[0] = char(kind == 1 ? 0x65 : 0x41);
        if (!assembles && k == 1) {
            body[0] = char(0x60 | RtpConst::NalTypeStapA);
            body[1] = body[2] = char(0xFF);
        }
        const H264NalUnit unit{reinterpret_cast<const unsigned char *>(body.constData()), int(body.size()), 0};
        const qint64 time = 1000 + frames++ * 40;
        H264Packer::Packets data = H264Packer::pack({kind, time, time}, {unit}, N, true);
        if (!assembles && k > 1)
            data.front()->buffer[RtpConst::VideoHeaderSize + 1] &= 0x7F;
        return writer.writeFrame(std::move(data), kind);
    }
};

int lastFrameOf(const Source &source)
{
    return quint16(source.writer.frameCounter());
}

H264_Rtp_Data *received(const H264_Rtp_Data &sent)
{
    auto *p = new H264_Rtp_Data;
    if (!p->parse(sent.buffer, sent.wireLength(), N)) {
        delete p;
        return nullptr;
    }
    return p;
}

// A packet that another host made from one it heard: renumbered into frame `frame` with RTP
// sequence number `sequence`.
H264_Rtp_Data *forged(const H264_Rtp_Data &model, quint16 frame, quint16 sequence)
{
    H264_Rtp_Data *p = received(model);
    p->extension.frameCounter = frame;
    p->header.sequenceNumber = sequence;
    if (p->isParity())
        p->writeParityHead();
    else
        p->writePacket();
    return p;
}

// A data packet made one of a group without parity: as long as its data, as it comes off the wire.
void withoutParity(H264_Rtp_Data *p)
{
    p->extension.m = 0;
    p->bufferSize = RtpConst::VideoHeaderSize + p->extension.dataLength;
    p->padding = 0;
    p->writePacket();
}

// The same, made a whole frame of its one data packet: no parity declared.
H264_Rtp_Data *forgedWhole(const H264_Rtp_Data &model, quint16 frame, quint16 sequence)
{
    H264_Rtp_Data *p = forged(model, frame, sequence);
    withoutParity(p);
    return p;
}

// What a one-packet frame assembles to: a start code and its payload.
QByteArray assembled(const H264_Rtp_Data &single)
{
    return QByteArray("\0\0\0\1", 4)
           + QByteArray(reinterpret_cast<const char *>(single.buffer) + 32, single.extension.dataLength);
}

struct RtpVideoStockReceiver
{
    std::atomic<qint64> clock{0};
    Rtp_VideoStock stock{false, [this] { return clock.load(); }};
    QList<int> unshown; // the frames the read step passed unshown

    explicit RtpVideoStockReceiver(int role = 1)
    {
        stock.start(N, RtpConst::StockPermits, role, RtpConst::StockTimeout1, RtpConst::StockTimeout2,
                    role == 1 ? RtpConst::ReceiverDepth : 0);
    }

    // Writes the packets whose 1-based numbers are not in lost; returns the write results.
    QList<int> put(const H264Packer::Packets &packets, const QList<int> &lost = {})
    {
        QList<int> results;
        for (const auto &p : packets) {
            if (lost.contains(p->extension.packetNumber))
                continue;
            H264_Rtp_Data *copy = received(*p);
            const int r = stock.write(copy);
            if (r != 0)
                delete copy;
            results.append(r);
        }
        return results;
    }

    // Writes a packet as the receive driver does: the table grows when the packet asks for it, and
    // a packet the store does not keep is deleted.
    int take(H264_Rtp_Data *p)
    {
        int result = stock.write(p);
        if (result > 0)
            result = stock.expand(result) ? stock.write(p) : -1;
        if (result != 0)
            delete p;
        return result;
    }

    // The steps until none moves, with the freeing of the expired slots beside them.
    QList<int> settle(QList<QByteArray> *frames = nullptr)
    {
        QList<int> out = drain(frames);
        while (stock.expireStep() || stock.freeExpired()) {
        }
        return out;
    }

    // Runs the decode, NACK and read steps until none moves; returns the frame numbers handed out.
    QList<int> drain(QList<QByteArray> *frames = nullptr)
    {
        QList<int> out;
        bool moved = true;
        while (moved) {
            moved = stock.decodeStep(false);
            quint16 f = 0;
            QVector<quint16> list;
            quint16 needed = 0;
            moved = stock.nackStep(f, list, needed) || moved;
            std::unique_ptr<MediaFrame> frame;
            FrameReadInfo info;
            if (stock.readFrame(frame, info)) {
                moved = true;
                if (info.unshown)
                    unshown.append(info.frameNumber);
                if (frame) {
                    out.append(frame->frameNumber);
                    if (frames)
                        frames->append(QByteArray(reinterpret_cast<char *>(frame->data), frame->size));
                }
            }
        }
        return out;
    }
};

} // namespace

class tst_Rtp_VideoStock : public QObject
{
    Q_OBJECT

private slots:
    void handsOutFramesInOrder();
    void rebuildWaitsForRepairDelay();
    void packetsWithinDelayAreNeverRebuilt();
    void lateParityRebuildsAtOnce();
    void counterJumpCreatesEmptyGroups();
    void farAheadCountsAsOld();
    void receiverStartsMidStream();
    void lostKeyFrameTakesStoredNextKey();
    void incompleteFrameInIntervalWaitsForKeyFrame();
    void invalidPacketsDropped_data();
    void invalidPacketsDropped();
    void forgedParityMarksFrameBroken();
    void nackRequestsMissing();
    void awaitedKeyFrameIsAskedFor();
    void duplicateRefused();
    void growsWhenWrapped();
    void leases();
    void keyFrameLearnedAfterParityArrivedFirst();
    void growWhileReadersServe();
    void forgedPacketsCostAtMostOneFrame_data();
    void forgedPacketsCostAtMostOneFrame();
    void senderThatStartedOver_data();
    void senderThatStartedOver();
    void jumpBounds_data();
    void jumpBounds();
    void forgedAddressWhileTheStreamRuns_data();
    void forgedAddressWhileTheStreamRuns();
    void forgerThatStops_data();
    void forgerThatStops();
    void leaseHeldThroughGrowth();
    void packetAfterTheStoreLetGo_data();
    void packetAfterTheStoreLetGo();
    void repairReaderAcrossTellings_data();
    void repairReaderAcrossTellings();
    void unshownFrameStopsItsInterval_data();
    void unshownFrameStopsItsInterval();
    void firstTellingKeepsTheFrame_data();
    void firstTellingKeepsTheFrame();
    void senderStartsOnFramesThatAreNotKeyFrames();
    void keyFrameOfAnIntervalAnotherHostClaimedEndsTheWait();
};

void tst_Rtp_VideoStock::handsOutFramesInOrder()
{
    Source source;
    RtpVideoStockReceiver r;
    r.put(source.frame(1, 3));
    r.put(source.frame(3, 1));
    r.put(source.frame(3, 2));
    QCOMPARE(r.stock.pendingCount(), 3);
    QVERIFY(r.stock.hasData());
    QCOMPARE(r.drain(), (QList<int>{0, 1, 2}));
    QCOMPARE(r.stock.pendingCount(), 0);
    QVERIFY(r.stock.isConsumed(2) == false);
    QVERIFY(r.stock.isConsumed(1) == false);
}

void tst_Rtp_VideoStock::rebuildWaitsForRepairDelay()
{
    Source source;
    Source reference;
    RtpVideoStockReceiver r;
    const auto packets = source.frame(1, 3);
    r.put(packets, {2});
    r.clock = 29;
    QCOMPARE(r.drain(), QList<int>());
    QCOMPARE(r.stock.rebuiltCount(), 0);
    r.clock = 30;
    QList<QByteArray> frames;
    QCOMPARE(r.drain(&frames), QList<int>{0});
    QCOMPARE(r.stock.rebuiltCount(), 1);

    RtpVideoStockReceiver whole;
    whole.put(reference.frame(1, 3));
    QList<QByteArray> expected;
    whole.drain(&expected);
    QCOMPARE(frames, expected);
}

void tst_Rtp_VideoStock::packetsWithinDelayAreNeverRebuilt()
{
    Source source;
    RtpVideoStockReceiver r;
    const auto packets = source.frame(1, 5);
    r.put(packets);
    r.clock = 100;
    QCOMPARE(r.drain(), QList<int>{0});
    QCOMPARE(r.stock.rebuiltCount(), 0);
}

void tst_Rtp_VideoStock::lateParityRebuildsAtOnce()
{
    Source source;
    RtpVideoStockReceiver r;
    const auto packets = source.frame(1, 4);
    r.put(packets, {1, 5});
    r.clock = 40;
    H264_Rtp_Data *parity = received(*packets.back());
    QCOMPARE(r.stock.write(parity), 0);
    QCOMPARE(r.stock.rebuiltCount(), 1);
}

void tst_Rtp_VideoStock::counterJumpCreatesEmptyGroups()
{
    Source source;
    RtpVideoStockReceiver r;
    r.put(source.frame(1, 1));
    for (int i = 0; i < 19; ++i)
        source.frame(3, 1);
    r.put(source.frame(3, 1));
    QCOMPARE(r.stock.pendingCount(), 2);

    QVector<quint16> list;
    quint16 needed = 0;
    for (quint16 f = 1; f <= 19; ++f) {
        QVERIFY(r.stock.missingOf(f, list, needed));
        QVERIFY(list.isEmpty());
        QCOMPARE(needed, quint16(65535));
    }
    QVERIFY(!r.stock.missingOf(20, list, needed));
    QVERIFY(!r.stock.missingOf(0, list, needed));
    QVERIFY(!r.stock.missingOf(21, list, needed));
}

void tst_Rtp_VideoStock::farAheadCountsAsOld()
{
    Source source;
    RtpVideoStockReceiver r;
    r.put(source.frame(1, 1));
    auto far = source.frame(3, 1);

    H264_Rtp_Data *p = received(*far[0]);
    p->extension.frameCounter = 10002;
    QCOMPARE(r.stock.write(p), -1);
    // 10001 ahead is still after, but far past the window of the newest frame: a receiver makes
    // no slot for it. A sender's store grows for the 10000 groups in between.
    p->extension.frameCounter = 10001;
    QCOMPARE(r.stock.write(p), -1);
    QCOMPARE(r.stock.farCount(), 2);
    QCOMPARE(r.stock.droppedCount(), 0);
    RtpVideoStockReceiver sender(0);
    sender.put(source.frame(1, 1));
    const int missing = sender.stock.write(p);
    QVERIFY(missing > 0);
    QVERIFY(sender.stock.expand(missing));
    QCOMPARE(sender.stock.tableSize() % 25, 0);
    QCOMPARE(sender.stock.write(p), 0);

    // Jumps cannot grow the table without end.
    const int size = sender.stock.tableSize();
    QVERIFY(!sender.stock.expand(RtpConst::StockMaxSlots - size + 1));
    QCOMPARE(sender.stock.tableSize(), size);
}

void tst_Rtp_VideoStock::receiverStartsMidStream()
{
    Source source;
    RtpVideoStockReceiver r;
    source.frame(1, 2);
    r.put(source.frame(3, 1));
    r.clock += 40;
    r.put(source.frame(3, 1));
    r.clock += 40;
    QCOMPARE(r.drain(), QList<int>());
    r.put(source.frame(1, 2));
    r.put(source.frame(3, 1));
    r.clock += 40;
    QCOMPARE(r.drain(), (QList<int>{3, 4}));
}

void tst_Rtp_VideoStock::lostKeyFrameTakesStoredNextKey()
{
    Source source;
    RtpVideoStockReceiver r;
    r.put(source.frame(1, 2));
    r.put(source.frame(3, 1));
    QCOMPARE(r.drain(), (QList<int>{0, 1}));
    r.put(source.frame(1, 3), {1, 2}); // two lost, one parity: beyond repair
    r.put(source.frame(3, 1));
    r.put(source.frame(3, 1));
    r.put(source.frame(1, 2));
    r.put(source.frame(3, 1));
    r.clock = 501;
    // The broken key frame is passed after the depth; the key frame stored behind it is taken at
    // once, long before the 3000 ms a cursor waits on each group while it expects one.
    QCOMPARE(r.drain(), (QList<int>{5, 6}));
}

// A frame of the interval beyond repair is passed once its packets had their time, unshown, and so
// are the frames after it (they would be decoded without it) until the next key frame.
void tst_Rtp_VideoStock::incompleteFrameInIntervalWaitsForKeyFrame()
{
    Source source;
    RtpVideoStockReceiver r;
    r.put(source.frame(1, 1));
    r.put(source.frame(3, 4), {2, 3});
    r.put(source.frame(3, 1));
    QCOMPARE(r.drain(), QList<int>{0});
    r.clock = 500;
    QCOMPARE(r.drain(), QList<int>());
    QVERIFY(!r.stock.expectsKeyFrame());
    r.clock = 501;
    QCOMPARE(r.drain(), QList<int>());
    QVERIFY(r.stock.expectsKeyFrame());
    r.put(source.frame(3, 1));
    r.put(source.frame(1, 2));
    r.put(source.frame(3, 1));
    QCOMPARE(r.drain(), (QList<int>{4, 5}));
}

void tst_Rtp_VideoStock::invalidPacketsDropped_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("k differs from group") << "k";
    QTest::newRow("m differs from group") << "m";
    QTest::newRow("packet number 0") << "number0";
    QTest::newRow("packet number beyond k + m") << "numberHigh";
    QTest::newRow("parity of wrong length") << "parityLength";
    QTest::newRow("data length beyond payload size") << "dataLength";
    QTest::newRow("unpadded data in a group with parity") << "unpadded";
    QTest::newRow("k beyond bound") << "kBound";
}

void tst_Rtp_VideoStock::invalidPacketsDropped()
{
    QFETCH(QString, fault);
    Source source;
    RtpVideoStockReceiver r;
    const auto packets = source.frame(1, 3);
    QCOMPARE(r.stock.write(received(*packets[0])), 0);

    std::unique_ptr<H264_Rtp_Data> bad(received(*packets[1]));
    if (fault == "k")
        bad->extension.k = 4;
    else if (fault == "m")
        bad->extension.m = 2;
    else if (fault == "number0")
        bad->extension.packetNumber = 0;
    else if (fault == "numberHigh")
        bad->extension.packetNumber = 5;
    else if (fault == "parityLength")
        bad.reset(new H264_Rtp_Data(32 + 100, 0)), bad->header = packets[3]->header, bad->extension = packets[3]->extension;
    else if (fault == "dataLength")
        bad->extension.dataLength = N + 1;
    else if (fault == "unpadded")
        bad->bufferSize = 32 + bad->extension.dataLength - 1;
    else if (fault == "kBound")
        bad->extension.k = RtpConst::MaxGroupPackets;
    QCOMPARE(r.stock.write(bad.get()), -1);
    QCOMPARE(r.stock.droppedCount(), 1);
    if (fault == "unpadded")
        bad->bufferSize = 32 + N;

    r.put(packets, {1});
    QCOMPARE(r.drain(), QList<int>{0});
}

void tst_Rtp_VideoStock::forgedParityMarksFrameBroken()
{
    Source source;
    RtpVideoStockReceiver r;
    r.put(source.frame(1, 1));
    QCOMPARE(r.drain(), QList<int>{0});

    // A parity packet coded over a data packet whose length field says 0xFFFF: the rebuild gives a
    // packet that cannot be real.
    auto packets = source.frame(3, 2);
    H264_Rtp_Data forgedData(32 + N, 0);
    std::memcpy(forgedData.buffer, packets[1]->buffer, size_t(32 + N));
    forgedData.buffer[30] = 0xFF;
    forgedData.buffer[31] = 0xFF;
    std::vector<int> matrix = FecCoder::cauchyMatrix(2, 1);
    char *data[] = {reinterpret_cast<char *>(packets[0]->buffer + 30), reinterpret_cast<char *>(forgedData.buffer + 30)};
    char *coding[] = {reinterpret_cast<char *>(packets[2]->buffer + 30)};
    QVERIFY(FecCoder::encode(2, 1, matrix.data(), data, coding, N + 2));

    r.put(packets, {2});
    r.put(source.frame(3, 1));
    r.clock = 40;
    QCOMPARE(r.drain(), QList<int>());
    QCOMPARE(r.stock.brokenCount(), 1);
    // Never shown, nor the frame after it, decoded on it: the store waits for the next key frame.
    r.clock = 501;
    QCOMPARE(r.drain(), QList<int>());
    QVERIFY(r.stock.expectsKeyFrame());
    r.put(source.frame(1, 1));
    QCOMPARE(r.drain(), QList<int>{3});
}

void tst_Rtp_VideoStock::nackRequestsMissing()
{
    Source source;
    RtpVideoStockReceiver r;
    r.put(source.frame(1, 1));
    r.drain();
    r.put(source.frame(3, 3), {1, 2});
    source.frame(3, 1);
    r.put(source.frame(3, 1));

    quint16 frame = 0;
    QVector<quint16> list;
    quint16 needed = 0;
    r.clock = 30;
    while (r.stock.decodeStep(false)) {
    }
    r.clock = 60;
    QVERIFY(!r.stock.nackStep(frame, list, needed));
    r.clock = 61;
    QVERIFY(r.stock.nackStep(frame, list, needed));
    QCOMPARE(frame, quint16(1));
    QCOMPARE(list, (QVector<quint16>{1, 2}));
    QCOMPARE(needed, quint16(1));
    QVERIFY(r.stock.nackStep(frame, list, needed));
    QCOMPARE(frame, quint16(2));
    QVERIFY(list.isEmpty());
    QCOMPARE(needed, quint16(65535));
    QVERIFY(r.stock.isConsumed(0));
    QVERIFY(r.stock.isConsumed(1)); // the frame being waited for
    QVERIFY(!r.stock.isConsumed(2));
}

// While the reader waits for a key frame (here the stream's first), the frames before it are never
// shown and nothing is asked for them; the key frame's own missing packets are asked for as any
// frame's are, after twice the repair delay.
void tst_Rtp_VideoStock::awaitedKeyFrameIsAskedFor()
{
    Source source;
    RtpVideoStockReceiver r;
    r.put(source.frame(1, 6), {1, 2, 3}); // three of six lost, two parity: beyond repair
    QVERIFY(r.stock.expectsKeyFrame());
    r.clock = 30;
    while (r.stock.decodeStep(false)) {
    }
    quint16 frame = 0;
    QVector<quint16> list;
    quint16 needed = 0;
    r.clock = 60;
    while (r.stock.nackStep(frame, list, needed))
        QVERIFY(list.isEmpty() && needed == 0);
    r.clock = 61;
    QVERIFY(r.stock.nackStep(frame, list, needed));
    QCOMPARE(frame, quint16(0));
    QCOMPARE(list, (QVector<quint16>{1, 2, 3}));
    QCOMPARE(needed, quint16(1));
}

void tst_Rtp_VideoStock::duplicateRefused()
{
    Source source;
    RtpVideoStockReceiver r;
    const auto packets = source.frame(1, 2);
    QCOMPARE(r.put(packets), (QList<int>{0, 0, 0}));
    QCOMPARE(r.put(packets), (QList<int>{-1, -1, -1}));
    QCOMPARE(r.stock.droppedCount(), 0);
}

void tst_Rtp_VideoStock::growsWhenWrapped()
{
    Source source;
    RtpVideoStockReceiver sender(0);
    auto step = [&] {
        while (sender.stock.decodeStep(true) || sender.stock.expireStep() || sender.stock.freeExpired()) {
        }
    };
    int frame = 0;
    for (; frame < 200; ++frame) {
        QCOMPARE(sender.put(source.frame(frame % 10 ? 3 : 1, 1)), (QList<int>{0, 0}));
        sender.clock += 40;
        step();
    }
    QCOMPARE(sender.stock.tableSize(), 375);

    // 300 frames skipped at once: more than the free room, while the write head sits behind the
    // free cursor in the ring.
    for (int i = 0; i < 300; ++i)
        source.frame(3, 1);
    auto jump = source.frame(3, 1);
    H264_Rtp_Data *first = received(*jump[0]);
    const int missing = sender.stock.write(first);
    QVERIFY(missing > 0);
    QVERIFY(sender.stock.expand(missing));
    QCOMPARE(sender.stock.write(first), 0);
    QCOMPARE(sender.stock.write(received(*jump[1])), 0);

    StockReader *reader = sender.stock.openReader();
    QVERIFY(reader);
    VideoGroupView view;
    for (int f = 130; f < 200; ++f)
        QVERIFY2(sender.stock.readGroup(quint16(f), reader, view) == 1, qPrintable(QString::number(f)));
    QCOMPARE(sender.stock.readGroup(quint16(350), reader, view), 0);
    QCOMPARE(sender.stock.readGroup(quint16(500), reader, view), 1);
    QCOMPARE(view.packets[0].load()->extension.frameCounter, quint16(500));
    sender.stock.closeReader(reader);
}

void tst_Rtp_VideoStock::leases()
{
    Source source;
    RtpVideoStockReceiver sender(0);
    sender.put(source.frame(1, 2));
    std::vector<StockReader *> readers;
    for (int i = 0; i < RtpConst::StockPermits; ++i) {
        readers.push_back(sender.stock.openReader());
        QVERIFY(readers.back());
    }
    QVERIFY(!sender.stock.openReader());
    sender.stock.closeReader(readers.back());
    readers.pop_back();
    readers.push_back(sender.stock.openReader());
    QVERIFY(readers.back());

    StockReader *reader = readers.front();
    VideoGroupView view;
    QCOMPARE(sender.stock.readGroup(0, reader, view), 2);
    QCOMPARE(view.dataCount, 2);
    QVERIFY(view.keyFrame);
    QCOMPARE(sender.stock.readGroup(65535, reader, view), 0); // one of the empty groups before it
    QCOMPARE(sender.stock.readGroup(1, reader, view), -1);

    // Slots expire after T1 but are freed only once every lease has moved past them.
    sender.clock = 3000;
    while (sender.stock.decodeStep(true) || sender.stock.expireStep()) {
    }
    QVERIFY(!sender.stock.freeExpired());
    sender.clock = 4999;
    QVERIFY(!sender.stock.advanceReader(reader));
    sender.clock = 5000;
    for (StockReader *r : readers)
        QVERIFY(sender.stock.advanceReader(r));
    QVERIFY(sender.stock.freeExpired());
    QVERIFY(!sender.stock.freeExpired());
    for (StockReader *r : readers)
        sender.stock.closeReader(r);
}

void tst_Rtp_VideoStock::keyFrameLearnedAfterParityArrivedFirst()
{
    Source source;
    RtpVideoStockReceiver r;
    source.frame(1, 2);
    r.put(source.frame(3, 1));
    const auto key = source.frame(1, 2);
    // Parity packets carry no marker: the group learns it is a key frame from its first data packet.
    QCOMPARE(r.stock.write(received(*key[2])), 0);
    QCOMPARE(r.stock.write(received(*key[1])), 0);
    r.clock = 30;
    QCOMPARE(r.drain(), QList<int>{2});
}

void tst_Rtp_VideoStock::growWhileReadersServe()
{
    Source source;
    RtpVideoStockReceiver sender(0);
    std::atomic<bool> running{true};
    std::atomic<int> served{0};
    std::atomic<int> lastFrame{0};

    // A retransmission server: holds a lease, looks frames up, moves on, and gives the lease back
    // whenever the store grows.
    std::thread server([&] {
        StockReader *reader = nullptr;
        while (running.load()) {
            if (!reader) {
                reader = sender.stock.openReader();
                if (!reader) {
                    std::this_thread::yield();
                    continue;
                }
            }
            if (reader->storeGrowing()) {
                sender.stock.closeReader(reader);
                reader = nullptr;
                continue;
            }
            VideoGroupView view;
            const int k = sender.stock.readGroup(quint16(lastFrame.load()), reader, view);
            for (int i = 0; i < k + view.m && k > 0; ++i) {
                const H264_Rtp_Data *p = view.packets[i].load();
                if (p && p->buffer[0] == 0x90)
                    ++served;
            }
            sender.stock.advanceReader(reader);
        }
        if (reader)
            sender.stock.closeReader(reader);
    });

    bool ok = true;
    int missedHandshakes = 0;
    for (int f = 0; f < 1500 && ok; ++f) {
        if (f % 300 == 299) {
            for (int i = 0; i < 400; ++i)
                source.frame(3, 1);
        }
        for (const auto &p : source.frame(f % 25 ? 3 : 1, 1 + f % 3)) {
            H264_Rtp_Data *copy = received(*p);
            int result = sender.stock.write(copy);
            if (result > 0 && sender.stock.expand(result))
                result = sender.stock.write(copy);
            if (result != 0) {
                delete copy;
                ok = false;
            }
        }
        lastFrame = lastFrameOf(source);
        // Now and then the writer pauses until the server has served the newest frame, so that
        // serving is shown however the threads are scheduled.
        if (f % 100 == 50) {
            const int before = served.load();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (served.load() == before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (served.load() == before)
                ++missedHandshakes;
        }
        sender.clock += 40;
        while (sender.stock.decodeStep(true) || sender.stock.expireStep() || sender.stock.freeExpired()) {
        }
    }
    running = false;
    server.join();
    QVERIFY(ok);
    QCOMPARE(missedHandshakes, 0);
    QVERIFY(sender.stock.tableSize() > 375);
}

void tst_Rtp_VideoStock::forgedPacketsCostAtMostOneFrame_data()
{
    QTest::addColumn<int>("ahead");    // frames past the next real one
    QTest::addColumn<bool>("key");     // the forged packet claims a key frame
    QTest::addColumn<bool>("exact");   // it carries the sequence numbers the real frame will carry, and its parity
    QTest::addColumn<bool>("waits");   // the frames after the one it took wait for the next key frame
    QTest::newRow("5000 ahead") << 5000 << false << false << false;
    QTest::newRow("5000 ahead, a key frame") << 5000 << true << false << false;
    QTest::newRow("10001 ahead") << 10001 << false << false << false;
    QTest::newRow("60000 ahead: 5536 behind") << 60000 << false << false << false;
    QTest::newRow("50 ahead, inside the window") << 50 << false << false << false;
    QTest::newRow("50 ahead, inside the window, a key frame") << 50 << true << false << false;
    QTest::newRow("the next frame, k = 1") << 0 << false << false << false;
    QTest::newRow("the next frame, k = 1, a key frame") << 0 << true << false << false;
    // Whole with its parity agreeing, it came first and keeps the frame, which is not shown (of
    // another interval): the real frames after it would be decoded without the real one.
    QTest::newRow("the next frame, k = 1, its sequence numbers and parity") << 0 << false << true << true;
}

// Anyone on the LAN can read a stream's numbers off one packet and send one of its own. A packet
// far from the newest frame number takes no slot (it used to make thousands of empty slots, and
// the frames after it were never shown); one that claims a frame to come takes at most that
// frame, and is never shown itself: the real packets of the frame disagree with it.
void tst_Rtp_VideoStock::forgedPacketsCostAtMostOneFrame()
{
    QFETCH(int, ahead);
    QFETCH(bool, key);
    QFETCH(bool, exact);
    QFETCH(bool, waits);
    Source source;
    Source forger;
    forger.frames = 1000; // other picture bytes
    RtpVideoStockReceiver r;
    QList<int> sent;
    QList<int> shown;
    QList<QByteArray> pictures;
    auto play = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            const int f = sent.size();
            r.put(source.frame(f % 25 ? 3 : 1, 1 + f % 3));
            sent << lastFrameOf(source);
            r.clock += 40;
            shown += r.drain(&pictures);
        }
    };
    play(9);
    const auto fake = forger.frame(key ? 1 : 3, 1);
    const quint16 frame = quint16(lastFrameOf(source) + 1 + ahead);
    const quint16 sequence = exact ? source.writer.nextSequence() : quint16(source.writer.nextSequence() + 20000);
    for (size_t i = 0; i < (exact ? fake.size() : 1); ++i) {
        H264_Rtp_Data *p = forged(*fake[i], frame, quint16(sequence + i));
        if (r.stock.write(p) != 0)
            delete p;
    }
    const int table = r.stock.tableSize();
    play(70);
    r.clock += 1000;
    shown += r.drain(&pictures);

    QCOMPARE(r.stock.tableSize(), table);
    // The stream's next key frame after the forged number (one each 25 frames).
    int nextKey = frame;
    for (int i = 0; i < sent.size(); i += 25)
        nextKey = sent[i] > frame && nextKey == frame ? sent[i] : nextKey;
    // The real frame the forged number took may be lost; so are the ones after it that wait.
    const auto lost = [&](int f) { return waits && f > frame && f < nextKey; };
    for (int f : sent) {
        QVERIFY2(f == frame || shown.contains(f) != lost(f),
                 qPrintable(QString("frame %1 %2").arg(f).arg(lost(f) ? "shown" : "not shown")));
    }
    QVERIFY(!pictures.contains(assembled(*fake[0])));
    // No single packet moves the store more than a second ahead.
    QCOMPARE(r.stock.farCount(), ahead >= RtpConst::VideoSmallJump ? int(exact ? fake.size() : 1) : 0);
}

void tst_Rtp_VideoStock::senderThatStartedOver_data()
{
    QTest::addColumn<int>("packets");  // that come from the new numbers
    QTest::addColumn<bool>("key");     // the first new frame is a key frame
    QTest::addColumn<bool>("replayed"); // one packet over and over
    QTest::addColumn<int>("apart");     // ms between the packets
    QTest::addColumn<int>("scatter");   // frame numbers added to each packet's, times its index
    QTest::addColumn<int>("quiet");     // ms the old numbers had been quiet before the run
    QTest::addColumn<bool>("restart");
    const int gap = RtpConst::RestartRunGapMs;
    const int quiet = RtpConst::RestartQuietMs;
    QTest::newRow("eight packets in sequence") << RtpConst::RestartRunPackets << false << false << 0 << 0 << quiet
                                               << true;
    QTest::newRow("eight packets in sequence, just under a second after the old numbers")
        << RtpConst::RestartRunPackets << false << false << 0 << 0 << quiet - 1 << false;
    QTest::newRow("seven packets in sequence") << RtpConst::RestartRunPackets - 1 << false << false << 0 << 0 << quiet
                                               << false;
    QTest::newRow("a key frame of three packets") << RtpConst::RestartKeyRunPackets << true << false << 0 << 0 << quiet
                                                  << true;
    QTest::newRow("a key frame's first two packets") << RtpConst::RestartKeyRunPackets - 1 << true << false << 0 << 0
                                                     << quiet << false;
    QTest::newRow("one packet eight times") << RtpConst::RestartRunPackets << true << true << 0 << 0 << quiet << false;
    QTest::newRow("eight packets in sequence, each a second apart") << RtpConst::RestartRunPackets << false << false
                                                                    << gap << 0 << quiet << true;
    QTest::newRow("eight packets in sequence, each just over a second apart")
        << RtpConst::RestartRunPackets << false << false << gap + 1 << 0 << quiet << false;
    QTest::newRow("eight packets in sequence, their numbers scattered")
        << RtpConst::RestartRunPackets << false << false << 0 << 1000 << quiet << false;
}

// A sender that started over (its encoder's counters begin anywhere) is followed once a run of its
// packets came in sequence, or a few that bring a key frame; then its frames are shown again.
void tst_Rtp_VideoStock::senderThatStartedOver()
{
    QFETCH(int, packets);
    QFETCH(bool, key);
    QFETCH(bool, replayed);
    QFETCH(int, apart);
    QFETCH(int, scatter);
    QFETCH(int, quiet);
    QFETCH(bool, restart);
    Source source;
    RtpVideoStockReceiver r;
    r.put(source.frame(1, 2));
    r.put(source.frame(3, 1));
    r.clock += 40;
    QCOMPARE(r.drain(), (QList<int>{0, 1}));

    // The new sender's frames are numbered from 30000 on; its first frame has two data packets.
    Source restarted(40000);
    std::vector<std::unique_ptr<H264_Rtp_Data>> newFrames;
    auto renumber = [&](const H264Packer::Packets &packets) {
        for (const auto &p : packets)
            newFrames.emplace_back(forged(*p, quint16(p->extension.frameCounter + 30000), p->header.sequenceNumber));
    };
    renumber(restarted.frame(key ? 1 : 3, 2));
    renumber(restarted.frame(3, 2));
    renumber(restarted.frame(3, 2));
    // The old numbers went quiet (their packets came at 0).
    r.clock = quiet;
    for (int i = 0; i < packets; ++i) {
        const H264_Rtp_Data &model = *newFrames[size_t(replayed ? 0 : i)];
        H264_Rtp_Data *p = forged(model, quint16(model.extension.frameCounter + i * scatter), model.header.sequenceNumber);
        if (r.stock.write(p) != 0)
            delete p;
        r.clock += apart;
    }
    QCOMPARE(r.stock.restartCount(), restart ? 1 : 0);
    QCOMPARE(r.stock.farCount(), restart ? packets - 1 : packets);
    if (!restart)
        return;
    // The run's first frame has its slot (its packets, dropped while the run grew, may come
    // again); a lookup from the old numbers never lands on a slot of the new ones.
    H264_Rtp_Data *again = received(*newFrames[0]);
    QCOMPARE(r.stock.write(again), 0);
    StockReader *reader = r.stock.openReader();
    QVERIFY(reader);
    VideoGroupView view;
    QCOMPARE(r.stock.readGroup(quint16(lastFrameOf(source) + 1), reader, view), -1);
    r.stock.closeReader(reader);
    // What follows is stored, and shown from the next key frame on (the run's own packets before
    // the last were dropped).
    for (size_t i = size_t(packets); i < newFrames.size(); ++i) {
        H264_Rtp_Data *p = received(*newFrames[i]);
        QCOMPARE(r.stock.write(p), 0);
    }
    newFrames.clear();
    renumber(restarted.frame(1, 1));
    renumber(restarted.frame(3, 1));
    for (const auto &p : newFrames)
        QCOMPARE(r.stock.write(received(*p)), 0);
    r.clock += 40;
    const QList<int> shown = r.drain();
    QList<int> expected{quint16(lastFrameOf(restarted) + 30000 - 1), quint16(lastFrameOf(restarted) + 30000)};
    // A key frame's run began at its first packet: written again, it completes the key frame.
    if (key)
        expected = QList<int>{30000, 30001, 30002} + expected;
    QCOMPARE(shown, expected);
}

void tst_Rtp_VideoStock::jumpBounds_data()
{
    QTest::addColumn<int>("unread"); // frames the reader has not handed out yet
    QTest::addColumn<int>("skipped"); // numbers between the newest frame and the packet's
    QTest::addColumn<bool>("atOnce"); // one packet is taken
    QTest::addColumn<bool>("restart"); // else a run of them, once the stream went quiet, restarts the store
    QTest::addColumn<int>("shown");     // frames handed out before
    const int small = RtpConst::VideoSmallJump;
    const int window = RtpConst::VideoJumpWindow;
    QTest::newRow("just under the small jump: taken at once") << 0 << small - 1 << true << false << 10;
    QTest::newRow("exactly the small jump: a run keeps the numbers between") << 0 << small << false << false << 10;
    QTest::newRow("just inside the window: a run keeps the numbers between") << 0 << window - 1 << false << false << 10;
    QTest::newRow("exactly the window: a run restarts") << 0 << window << false << true << 10;
    QTest::newRow("10 unread, just inside the window: a run keeps the numbers between")
        << 10 << window - 11 << false << false << 10;
    QTest::newRow("10 unread, exactly the window from the reader: a run restarts") << 10 << window - 10 << false << true
                                                                                   << 10;
    // The write head has gone round the table of 375 slots and is 5 slots past the first packet's
    // (after 250 lead slots): the window counts from the reader still, not from that first packet.
    QTest::newRow("after the table wrapped, 10 unread, just inside the window: a run keeps the numbers between")
        << 10 << window - 11 << false << false << 370;
    QTest::newRow("after the table wrapped, 10 unread, exactly the window from the reader: a run restarts")
        << 10 << window - 10 << false << true << 370;
}

// How far ahead of the newest frame a packet may go: a small jump at once, a larger one within the
// window (counted from what the reader has not handed out) on a run, further only as a restart.
void tst_Rtp_VideoStock::jumpBounds()
{
    QFETCH(int, unread);
    QFETCH(int, skipped);
    QFETCH(bool, atOnce);
    QFETCH(bool, restart);
    QFETCH(int, shown);
    Source source;
    RtpVideoStockReceiver r;
    for (int f = 0; f < shown; ++f) {
        r.put(source.frame(f % 25 ? 3 : 1, 1));
        r.clock += 40;
        QCOMPARE(r.settle().size(), 1);
    }
    for (int f = 0; f < unread; ++f)
        r.put(source.frame(3, 1));
    const quint16 next = quint16(lastFrameOf(source) + 1);
    const quint16 sequence = source.writer.nextSequence();
    Source other(20000);
    const auto jump = other.frame(3, 1);
    H264_Rtp_Data *p = forged(*jump[0], quint16(next + skipped), sequence);
    const int written = r.stock.write(p);
    if (written != 0)
        delete p;
    QCOMPARE(written == 0, atOnce);
    QCOMPARE(r.stock.farCount(), atOnce ? 0 : 1);
    if (atOnce)
        return;
    r.clock += RtpConst::RestartQuietMs;
    // The run's packets all claim that frame, so its last one lands as far as the first.
    for (int i = 0; i < RtpConst::RestartRunPackets; ++i) {
        p = forged(*jump[0], quint16(next + skipped), quint16(sequence + 1 + i));
        if (r.stock.write(p) != 0)
            delete p;
    }
    QCOMPARE(r.stock.restartCount(), restart ? 1 : 0);
    // The frame after the newest one still has its slot, unless the store started over (and the
    // old numbers stayed quiet for a second after it).
    r.clock += RtpConst::RestartQuietMs;
    p = received(*source.frame(3, 1)[0]);
    const int late = r.stock.write(p);
    if (late != 0)
        delete p;
    QCOMPARE(late, restart ? -1 : 0);
}

void tst_Rtp_VideoStock::forgedAddressWhileTheStreamRuns_data()
{
    QTest::addColumn<QString>("attack");
    QTest::addColumn<bool>("looks"); // the reader looks after every packet, as the receive driver does
    QTest::addColumn<int>("from");   // the frame the attack begins at
    QTest::addColumn<int>("frameMs"); // the stream's frame interval
    QTest::newRow("creep: 200 packets, each 24 frames after the last") << "creep" << false << 5 << 40;
    QTest::newRow("creep, reader looks between") << "creep" << true << 5 << 40;
    // The table holds 375 slots: the creep begins once the write head has gone round it.
    QTest::newRow("creep after the table wrapped, reader looks between") << "creep" << true << 400 << 40;
    QTest::newRow("three far-ahead key packets every 1.4 s") << "restart" << false << 5 << 40;
    QTest::newRow("one packet per frame with another k, just before the real ones") << "k" << false << 1 << 40;
    QTest::newRow("one packet per frame with another k, reader looks between") << "k" << true << 1 << 40;
    QTest::newRow("one packet per frame with another m, just before the real ones") << "m" << false << 1 << 40;
    QTest::newRow("one packet per frame with another m, reader looks between") << "m" << true << 1 << 40;
    QTest::newRow("a k = 1 packet for each frame, just before the real ones") << "k1" << false << 1 << 40;
    QTest::newRow("a k = 1 frame of another interval for each frame, reader looks between") << "k1" << true << 1 << 40;
    QTest::newRow("four packets per frame with another k, just before the real ones") << "kkkk" << false << 1 << 40;
    QTest::newRow("a packet with another k three times, after the real ones") << "again" << false << 1 << 40;
    // The forged packet takes the slot a frame early, so the decode step passes it; the frame's own
    // packets then come with their first one lost, and are rebuilt as they take the slot.
    QTest::newRow("a packet with another k a frame early, the frame's first packet lost") << "early" << false << 1 << 40;
    QTest::newRow("a whole frame that does not assemble, just before each real one, reader looks between")
        << "unassembled" << true << 1 << 40;
    // Two packets that disagree with each other as well as with the frame (k 7 and 8, m 3) before
    // each of the next two frames: the frame's own telling, whole with its parity agreeing, is shown.
    QTest::newRow("two packets with k 7 and 8 before each of the next two frames") << "rivals" << false << 1 << 40;
    QTest::newRow("two packets with k 7 and 8 before each of the next two frames, 8 frames a second, reader looks between")
        << "rivals" << true << 1 << 125;
    // A whole telling of more packets than the frame's own that declares parity and carries none:
    // never believed, and the frame's own telling, whose parity agrees, is shown.
    QTest::newRow("a whole telling of five packets without its parity before each frame, reader looks between")
        << "no parity" << true << 1 << 40;
    // Whole tellings of the frame that disagree with each other (their sequence numbers) and are
    // never believed, before the frame's own packets: however many came, the frame's own telling,
    // whole with its parity agreeing, is shown. "tellings N": N one-packet frames without parity
    // while the reader waits for the frame before; "key": key-marked, of the next key-frame
    // interval; "declared": each declares a parity packet and sends none; "wrong": each sends one
    // that does not agree; "growing": of 1, 2, 3 packets; "two": N before each of the next two
    // frames (the reader looks at each as soon as the frame before it was shown; each frame gets
    // twice N).
    QTest::newRow("two whole one-packet tellings before each frame") << "tellings 2" << false << 1 << 40;
    QTest::newRow("three whole one-packet tellings before each frame") << "tellings 3" << false << 1 << 40;
    QTest::newRow("two whole key-marked one-packet tellings before each frame") << "tellings 2 key" << false << 1 << 40;
    QTest::newRow("three whole key-marked one-packet tellings before each frame") << "tellings 3 key" << false << 1 << 40;
    QTest::newRow("two whole one-packet tellings that declare parity and send none before each frame")
        << "tellings 2 declared" << false << 1 << 40;
    QTest::newRow("three whole key-marked one-packet tellings that declare parity and send none before each frame")
        << "tellings 3 key declared" << false << 1 << 40;
    QTest::newRow("two whole one-packet tellings whose parity does not agree before each frame")
        << "tellings 2 wrong" << false << 1 << 40;
    QTest::newRow("three whole key-marked one-packet tellings whose parity does not agree before each frame")
        << "tellings 3 key wrong" << false << 1 << 40;
    QTest::newRow("whole tellings of 1, 2 and 3 packets before each frame") << "tellings 3 growing" << false << 1 << 40;
    QTest::newRow("whole key-marked tellings of 1, 2 and 3 packets with parity that does not agree before each frame")
        << "tellings 3 key wrong growing" << false << 1 << 40;
    QTest::newRow("a whole one-packet telling before each of the next two frames, 8 frames a second, reader looks between")
        << "tellings 1 two" << true << 1 << 125;
    QTest::newRow("a whole key-marked one-packet telling before each of the next two frames, 8 frames a second, reader looks between")
        << "tellings 1 key two" << true << 1 << 125;
    QTest::newRow("two whole one-packet tellings before each of the next two frames, 8 frames a second, reader looks between")
        << "tellings 2 two" << true << 1 << 125;
    QTest::newRow("two whole key-marked one-packet tellings before each of the next two frames, 8 frames a second, reader looks between")
        << "tellings 2 key two" << true << 1 << 125;
    QTest::newRow("three whole key-marked tellings of 1, 2 and 3 packets whose parity does not agree before each of the next two frames, reader looks between")
        << "tellings 3 key wrong growing two" << true << 1 << 40;
    // A whole telling of more packets than the frame's own before each frame, and one packet of a
    // third k after the frame's own: the frame's own whole telling stays. Without parity, and with
    // its parity agreeing but its data no access unit.
    QTest::newRow("a larger whole telling before each frame, a packet of a third k after its own")
        << "larger" << false << 1 << 40;
    QTest::newRow("a larger whole telling that makes no access unit before each frame, a packet of a third k after its own")
        << "larger unassembled" << false << 1 << 40;
    // A creep paced one packet every 50 ms, each 24 frames after the last, while the stream sends 8
    // frames a second.
    QTest::newRow("paced creep of a key frame's first packets, 8 frames a second, reader looks between")
        << "paced" << true << 5 << 125;
    QTest::newRow("paced creep of whole one-packet key frames, 8 frames a second, reader looks between")
        << "paced whole" << true << 5 << 125;
    // A whole one-packet frame of another key-frame interval 1 to 3 ahead of the newest frame: at 8
    // frames a second the frame's own packets come up to 375 ms after it.
    QTest::newRow("a whole one-packet frame of another interval 1 to 3 ahead, 8 frames a second, reader looks between")
        << "ahead" << true << 1 << 125;
    // Of the stream's own interval it would be shown at once in place of the frame's own: it came
    // ahead of the frames before it, and waits for the time their packets take.
    QTest::newRow("a whole one-packet frame of the stream's interval 2 or 3 ahead, 8 frames a second, reader looks between")
        << "ahead own" << true << 1 << 125;
}

// Another host that sends with the sender's own address, so that no address rule sees it, reads
// the numbers off the stream and sends packets among the real ones. However they are numbered,
// every real frame is handed out as a receiver that heard only the sender hands it out, and no
// forged picture is shown.
void tst_Rtp_VideoStock::forgedAddressWhileTheStreamRuns()
{
    QFETCH(QString, attack);
    QFETCH(bool, looks);
    QFETCH(int, from);
    QFETCH(int, frameMs);
    const int frames = from + 150;
    Source source;
    Source forger;
    forger.frames = 1000; // other picture bytes
    RtpVideoStockReceiver clean;
    RtpVideoStockReceiver r;
    QList<QByteArray> expected;
    QList<QByteArray> shown;
    const auto inject = [&](const H264_Rtp_Data &model, quint16 frame, quint16 sequence, int k = 0, int m = -1) {
        H264_Rtp_Data *p = forged(model, frame, sequence);
        if (k > 0 || m >= 0) {
            p->extension.k = quint16(k > 0 ? k : p->extension.k);
            p->extension.m = quint8(m >= 0 ? m : p->extension.m);
            p->writePacket();
        }
        r.take(p);
        if (looks)
            r.drain(&shown);
    };
    quint16 creep = 0;
    int creeping = 0;
    quint16 farSequence = 30000;
    const auto single = [&](int kind, quint16 frame, quint16 sequence) {
        return forgedWhole(*forger.frame(kind, 1)[0], frame, sequence);
    };
    for (int f = 0; f < frames; ++f) {
        const qint64 start = r.clock;
        const int k = 1 + f % 3;
        const quint16 next = quint16(lastFrameOf(source) + 1);
        const quint16 nextSequence = source.writer.nextSequence();
        if (f == from)
            creep = quint16(next + 23);
        if (attack == "creep" && f >= from && creeping < 200) {
            // The first packet of a key frame, never whole: what it costs is where it moves the store.
            const auto part = forger.frame(1, 3);
            for (int i = 0; i < 4; ++i, ++creeping, creep = quint16(creep + 24))
                inject(*part[0], creep, quint16(nextSequence + 20000 + i));
        } else if (attack == "restart" && f % 35 == 5) {
            const auto key = forger.frame(1, 3);
            for (int i = 0; i < 3; ++i)
                inject(*key[size_t(i)], quint16(next + 5000), farSequence++);
        } else if (attack == "k" && f >= from) {
            inject(*forger.frame(3, 4)[0], next, nextSequence, k + 1);
        } else if (attack == "m" && f >= from) {
            inject(*forger.frame(3, k)[0], next, nextSequence, k, 2);
        } else if (attack == "unassembled" && f >= from) {
            // Whole, of the stream's own key-frame interval, but its one packet makes no access unit.
            H264_Rtp_Data *p = forgedWhole(*forger.frame(3, 1)[0], next, quint16(nextSequence + 20000));
            p->extension.keyFrameCounter = quint16(source.writer.keyFrameCounter());
            p->buffer[RtpConst::VideoHeaderSize] = RtpConst::NalTypeStapA;
            p->buffer[RtpConst::VideoHeaderSize + 1] = p->buffer[RtpConst::VideoHeaderSize + 2] = 0xFF;
            p->writePacket();
            r.take(p);
            r.drain(&shown);
        } else if (attack == "rivals" && f >= from) {
            const auto model = forger.frame(3, 7);
            for (int ahead = 0; ahead < 2; ++ahead) {
                inject(*model[0], quint16(next + ahead), quint16(nextSequence + 20000 + 2 * ahead), 7, 3);
                inject(*model[0], quint16(next + ahead), quint16(nextSequence + 20001 + 2 * ahead), 8, 3);
            }
        } else if (attack == "no parity" && f >= from) {
            // Its parity packet is never sent.
            const auto other = forger.frame(3, 5);
            for (int i = 0; i < 5; ++i)
                inject(*other[size_t(i)], next, quint16(nextSequence + 20000 + i));
        } else if (attack.startsWith("ahead") && f >= from) {
            const bool own = attack == "ahead own";
            H264_Rtp_Data *p = single(3, quint16(next + (own ? 1 + f % 2 : f % 3)), quint16(nextSequence + 20000));
            p->extension.keyFrameCounter = quint16(source.writer.keyFrameCounter() + (own ? 0 : 2));
            p->writePacket();
            r.take(p);
            r.drain(&shown);
        } else if (attack.startsWith("tellings") && f >= from && f + 2 < frames) {
            // (The forger's last frame gets its tellings both times too: a single whole one, alone
            // at the reader's next slot, is a frame of its own shown in the frame's place.)
            const QStringList words = attack.split(' ');
            const bool key = words.contains("key");
            const bool growing = words.contains("growing");
            const int count = words.value(1).toInt();
            const bool two = words.contains("two");
            const int last = !two ? 0 : f + 3 < frames ? 2 : 1;
            for (int a = two ? 1 : 0; a <= last; ++a) {
                for (int i = 0; i < count; ++i) {
                    // Eight sequence numbers apart: no two tellings of a frame share their first.
                    const quint16 base = quint16(nextSequence + 20000 + 8 * (a * count + i));
                    const auto model = forger.frame(key ? 1 : 3, growing ? i + 1 : 1);
                    for (const auto &packet : model) {
                        if (packet->isParity() && !words.contains("wrong"))
                            continue;
                        H264_Rtp_Data *p = forged(*packet, quint16(next + a), quint16(base + packet->extension.packetNumber - 1));
                        p->extension.keyFrameCounter = quint16(source.writer.keyFrameCounter() + (key ? 1 : 0));
                        if (p->isParity()) {
                            p->buffer[RtpConst::VideoHeaderSize + 1] ^= 0x01;
                            p->writeParityHead();
                        } else if (words.contains("declared") || words.contains("wrong")) {
                            p->writePacket();
                        } else {
                            withoutParity(p);
                        }
                        r.take(p);
                        if (looks)
                            r.drain(&shown);
                    }
                }
            }
        } else if (attack.startsWith("larger") && f >= from) {
            // Five data packets of the stream's own key-frame interval; with its parity when it does
            // not assemble.
            const bool unassembled = attack == "larger unassembled";
            const auto other = forger.frame(3, 5, !unassembled);
            for (const auto &packet : other) {
                if (packet->isParity() && !unassembled)
                    continue;
                H264_Rtp_Data *p = forged(*packet, next, quint16(nextSequence + 20000 + packet->extension.packetNumber - 1));
                p->extension.keyFrameCounter = quint16(source.writer.keyFrameCounter());
                if (p->isParity())
                    p->writeParityHead();
                else if (unassembled)
                    p->writePacket();
                else
                    withoutParity(p);
                r.take(p);
                if (looks)
                    r.drain(&shown);
            }
        } else if (attack == "k1" && f >= from) {
            inject(*forger.frame(3, 1)[0], next, quint16(nextSequence + 20000));
        } else if (attack == "kkkk" && f >= from) {
            // Four packets of one other telling: as many as the frame's own, or more.
            const auto other = forger.frame(3, 5);
            for (int i = 0; i < 4; ++i)
                inject(*other[size_t(i)], next, quint16(nextSequence + 20000 + i));
        }
        for (const auto &p : source.frame(f % 25 ? 3 : 1, k)) {
            // (A key frame tells it is one by its data packets.)
            if (attack == "early" && f > from && f % 25 && p->extension.packetNumber == 1)
                continue;
            clean.take(received(*p));
            r.take(received(*p));
            if (looks)
                r.drain(&shown);
        }
        if (attack == "again" && f >= from) {
            // The same packet again and again, of a telling of two: it stands against the frame
            // once, and does not make that telling whole.
            const auto other = forger.frame(3, 2);
            for (int i = 0; i < 3; ++i)
                inject(*other[0], next, quint16(nextSequence + 20000));
        }
        if (attack.startsWith("larger") && f >= from)
            inject(*forger.frame(3, 4)[0], next, quint16(nextSequence + 30000));
        if (attack == "early" && f >= from)
            inject(*forger.frame(3, 4)[0], quint16(next + 1), quint16(nextSequence + 20000), k % 3 + 2);
        if (attack.startsWith("paced") && f >= from) {
            // One packet at each 50 ms mark of the frame's interval, 200 in all.
            for (qint64 t = (start + 49) / 50 * 50; t < start + frameMs && creeping < 200; t += 50, ++creeping) {
                r.clock = t;
                if (attack == "paced whole") {
                    r.take(single(1, creep, quint16(nextSequence + 20000 + creeping)));
                    r.drain(&shown);
                } else {
                    inject(*forger.frame(1, 3)[0], creep, quint16(nextSequence + 20000 + creeping));
                }
                creep = quint16(creep + 24);
            }
        }
        clean.clock += frameMs;
        r.clock = start + frameMs;
        clean.settle(&expected);
        r.settle(&shown);
    }
    clean.clock += 1000;
    r.clock += 1000;
    clean.drain(&expected);
    r.drain(&shown);

    QCOMPARE(expected.size(), frames);
    QVERIFY2(shown == expected, qPrintable(QString("%1 of %2 real frames not shown, %3 shown in all")
                                               .arg(int(std::count_if(expected.begin(), expected.end(),
                                                                      [&](const QByteArray &e) { return !shown.contains(e); })))
                                               .arg(frames)
                                               .arg(shown.size())));
    QCOMPARE(r.stock.restartCount(), 0);
}

void tst_Rtp_VideoStock::forgerThatStops_data()
{
    QTest::addColumn<QString>("attack");
    QTest::addColumn<int>("frameMs"); // the real stream's frame interval; it sends a key frame each second
    QTest::addColumn<int>("seconds"); // how long the forger sends
    QTest::addColumn<int>("rate");    // its packets (or batches of packets) a second
    QTest::addColumn<int>("within");  // ms after its last packet, every real frame is shown again
    // A forger that ran ahead of the stream, or drew the reader ahead of it: the stream's numbers
    // are followed once nothing came near the store's for a second, from its next key frame on.
    const int restart = RtpConst::RestartQuietMs + 1000;
    // A still screen sends its picture again as a key frame about once a second; the forger's own
    // one-packet frames continue the stream's numbers.
    QTest::newRow("still screen, the forger's frames for 12 s, 25 a second") << "still" << 1000 << 12 << 25
                                                                            << restart + 1000;
    QTest::newRow("still screen, the forger's frames for 45 s, 25 a second") << "still" << 1000 << 45 << 25
                                                                            << restart + 1000;
    QTest::newRow("still screen, 12 s at 8 a second: its numbers stay inside the window") << "still" << 1000 << 12 << 8
                                                                                         << restart + 1000;
    // The reader waits for a key frame (the real one was lost) and a whole one-packet key frame
    // numbered 20 frames ahead (2.5 s at 8 frames a second) draws it there.
    QTest::newRow("8 frames a second, a whole key frame 20 ahead while the reader waits for one")
        << "lure" << 125 << 0 << 0 << restart + 125;
    // Only a whole key frame ends the wait: a key frame's first packet does not, and the stream's
    // next key frame, half a second later, is shown.
    QTest::newRow("8 frames a second, a key frame's first packet 20 ahead while the reader waits for one")
        << "lure part" << 125 << 0 << 0 << 500;
    // The first packets of key frames, each 24 frames after the last, four per frame, and the
    // receiving thread held up for 400 ms once: the reader passes the frames it missed and goes on
    // through the slots the forger made, ahead of the stream.
    QTest::newRow("8 frames a second, creep with the reader held up once") << "creep" << 125 << 6 << 32
                                                                          << restart + 125;
    // A packet of another key-frame interval ahead of a frame, and the receiving thread held up
    // until its time ran out: it costs that frame and the frames after it, which would be decoded
    // without it, up to the stream's next key frame (a seat asks for one at once).
    QTest::newRow("8 frames a second, a packet ahead of a frame, the reader held up past its time")
        << "early" << 125 << 0 << 0 << 1000;
    // Four whole key-marked one-packet frames 40 behind the newest, four times a second, and the
    // receiving thread held up for 1.5 s once, 2 s in: what it finds first in the socket may be the
    // forger's, and the store's numbers have had no packet for more than a second. The stream that
    // goes on keeps the store: its frames are shown again from its next key frame on, 8 s before
    // the forger stops.
    QTest::newRow("8 frames a second, old numbers four times a second for 12 s, the reader held up 1.5 s")
        << "behind" << 125 << 12 << 4 << -8000;
    // A whole key-marked one-packet frame of the next key-frame interval 1 to 3 ahead after each
    // real frame: one that comes as the next frame is shown in the real one's place as a key frame,
    // and the real frames after it, of the interval before, wait for a key frame. Once the forger
    // stops, the stream's next key frame is shown.
    QTest::newRow("8 frames a second, a key-marked one-packet frame of the next interval 1 to 3 ahead after each for 12 s")
        << "key ahead" << 125 << 12 << 8 << 1000 + 125;
    // The same after a forger that ran ahead stopped: the stream's numbers, behind the store's now,
    // are followed all the same, from the run in the socket on.
    QTest::newRow("still screen, the forger's frames for 12 s, the reader held up 1.5 s as it stops")
        << "still held" << 1000 << 12 << 25 << RtpConst::RestartQuietMs + 2000;
}

// A forger that stops leaves the store to the real sender within about a second, whatever numbers
// it used: from a second after its last packet on (and the next key frame), every real frame is
// shown again.
void tst_Rtp_VideoStock::forgerThatStops()
{
    QFETCH(QString, attack);
    QFETCH(int, frameMs);
    QFETCH(int, seconds);
    QFETCH(int, rate);
    QFETCH(int, within);
    constexpr int Tick = 5;
    constexpr qint64 Begin = 3000;
    const bool still = attack.startsWith("still");
    const qint64 end = Begin + seconds * 1000;
    Source source;
    Source forger;
    forger.frames = 1000; // other picture bytes
    RtpVideoStockReceiver r;
    RtpVideoStockReceiver clean;
    QList<QByteArray> shown;
    struct Real
    {
        qint64 at;
        QByteArray picture;
    };
    QList<Real> real;
    qint64 lastForged = -1;
    int forgedCount = 0;
    quint16 forgedNumber = 0;
    quint16 creep = 0;
    // The receiving thread held up 400 ms (or 1.5 s): nothing runs, the packets wait in the socket; then the
    // reader steps before it takes them, one by one.
    std::vector<H264_Rtp_Data *> held;
    const qint64 holdFrom = attack == "early" ? Begin + 5 : attack == "still held" ? end - 500 : Begin + 2005;
    const int holdMs = attack == "behind" || attack == "still held" ? 1500 : 400;
    const bool holds = attack == "creep" || attack == "early" || attack == "behind" || attack == "still held";
    const auto holding = [&] { return holds && r.clock >= holdFrom && r.clock < holdFrom + holdMs; };
    const auto take = [&](H264_Rtp_Data *p) {
        if (holding()) {
            held.push_back(p);
            return;
        }
        r.take(p);
        r.settle(&shown);
    };
    const auto forge = [&](const H264_Rtp_Data &model, quint16 frame, quint16 sequence) {
        take(forged(model, frame, sequence));
        lastForged = r.clock;
    };
    const qint64 stop = end + 8000;
    int frame = 0;
    for (r.clock = 0; r.clock < stop; r.clock += Tick) {
        const qint64 t = r.clock;
        if (t % frameMs == 0) {
            const bool key = still || frame % (1000 / frameMs) == 0;
            // A real key frame is lost half a second before the lure: the reader waits for the next.
            const bool lost = attack.startsWith("lure") && t == Begin - 1000;
            const auto packets = source.frame(key ? 1 : 3, still ? 3 : 1 + frame % 3);
            ++frame;
            // What a receiver that hears only the sender shows of it.
            QList<QByteArray> whole;
            clean.clock = t;
            clean.put(packets);
            clean.settle(&whole);
            if (!lost) {
                real.append({t, whole.value(0)});
                for (const auto &p : packets)
                    take(received(*p));
            }
        }
        if (t == Begin)
            forgedNumber = creep = quint16(lastFrameOf(source));
        if (holds && t == holdFrom + holdMs) {
            r.settle(&shown);
            for (H264_Rtp_Data *late : held) {
                r.take(late);
                r.settle(&shown);
            }
            held.clear();
        }
        if (attack == "early" && t == Begin) {
            // Of another key-frame interval, numbered as the next frame.
            forge(*forger.frame(3, 4)[0], quint16(lastFrameOf(source) + 1), quint16(source.writer.nextSequence() + 20000));
        }
        if (attack.startsWith("lure") && t == Begin - 500) {
            const auto key = forger.frame(1, attack == "lure" ? 1 : 3);
            forge(*key[0], quint16(lastFrameOf(source) + 20), quint16(source.writer.nextSequence() + 20000));
        }
        // The old numbers come 60 ms after a real frame: the first packets the held-up thread finds.
        const int phase = attack == "behind" ? 60 : 0;
        if (t >= Begin && t < end && rate > 0 && (t - Begin) % (1000 / rate) == phase) {
            if (still) {
                // A frame of its own, of the stream's key-frame interval: whole, and shown.
                forgedNumber = quint16(forgedNumber + 1);
                H264_Rtp_Data *p = forged(*forger.frame(3, 1)[0], forgedNumber, quint16(20000 + forgedCount));
                p->extension.keyFrameCounter = quint16(source.writer.keyFrameCounter());
                p->writePacket();
                take(p);
                lastForged = t;
            } else if (attack == "creep") {
                creep = quint16(creep + 24);
                forge(*forger.frame(1, 3)[0], creep, quint16(20000 + forgedCount));
            } else if (attack == "key ahead") {
                H264_Rtp_Data *p = forgedWhole(*forger.frame(1, 1)[0], quint16(lastFrameOf(source) + 1 + forgedCount % 3),
                                               quint16(source.writer.nextSequence() + 20000));
                p->extension.keyFrameCounter = quint16(source.writer.keyFrameCounter() + 1);
                p->writePacket();
                take(p);
                lastForged = t;
            } else if (attack == "behind") {
                for (int i = 0; i < 4; ++i) {
                    take(forgedWhole(*forger.frame(1, 1)[0], quint16(lastFrameOf(source) - 40 + i),
                                     quint16(20000 + 4 * forgedCount + i)));
                }
                lastForged = t;
            }
            ++forgedCount;
        }
        if (!holding())
            r.settle(&shown);
    }
    r.clock += 1000;
    r.settle(&shown);
    QVERIFY(lastForged >= 0);
    // Each real frame shown (+) or not (-), for the failure text.
    QString story;
    for (const Real &f : real)
        story += shown.contains(f.picture) ? '+' : '-';
    // The first real frame from which on every real frame was shown, and when it came.
    int from = real.size();
    while (from > 0 && shown.contains(real[from - 1].picture))
        --from;
    QVERIFY2(from < real.size(), qPrintable("the last real frame not shown: " + story));
    const qint64 back = real[from].at - lastForged;
    QVERIFY2(back <= within,
             qPrintable(QString("real frames shown again %1 ms after the forger's last packet: %2").arg(back).arg(story)));
    QCOMPARE(r.stock.tableSize(), RtpConst::StockSlots);
}

// A retransmission reader that keeps its lease while the writer grows the table (it waits on a
// peer that does not read) neither holds the writer up nor loses its place: the lease moves with
// the slots.
void tst_Rtp_VideoStock::leaseHeldThroughGrowth()
{
    Source source;
    RtpVideoStockReceiver sender(0);
    auto step = [&] {
        while (sender.stock.decodeStep(true) || sender.stock.expireStep() || sender.stock.freeExpired()) {
        }
    };
    // The write head wraps behind the free cursor, so the table grows in place.
    for (int frame = 0; frame < 150; ++frame) {
        sender.put(source.frame(frame % 10 ? 3 : 1, 1));
        sender.clock += 40;
        step();
    }
    StockReader *reader = sender.stock.openReader();
    QVERIFY(reader);
    const int first = reader->slot;
    VideoGroupView view;
    QCOMPARE(sender.stock.readGroup(100, reader, view), 1);
    for (int i = 0; i < 300; ++i)
        source.frame(3, 1);
    H264_Rtp_Data *jump = received(*source.frame(3, 1)[0]);
    const int missing = sender.stock.write(jump);
    QVERIFY(missing > 0);
    QVERIFY(!reader->storeGrowing());
    QVERIFY(sender.stock.expand(missing));
    QCOMPARE(sender.stock.write(jump), 0);
    QVERIFY(reader->slot != first);
    QCOMPARE(sender.stock.readGroup(100, reader, view), 1);
    QCOMPARE(view.packets[0].load()->extension.frameCounter, quint16(100));
    QCOMPARE(sender.stock.readGroup(quint16(lastFrameOf(source)), reader, view), 1);
    sender.stock.closeReader(reader);
}

void tst_Rtp_VideoStock::packetAfterTheStoreLetGo_data()
{
    QTest::addColumn<int>("role");     // 1 a receiver's store, 0 a sender's
    QTest::addColumn<int>("before");   // frames of the stream before the one it stalls in
    QTest::addColumn<int>("burst");    // frames then found at once (the receiving thread held up)
    QTest::addColumn<int>("lateMs");   // how long the sender stalls after the frame's first packet
    QTest::addColumn<QString>("late"); // "next": the frame's second packet; "older": a packet 5 frames older
    QTest::addColumn<bool>("kept");    // the late packet is stored (its slot is still kept)
    QTest::addColumn<bool>("restarts"); // the store starts its numbers again at the stalled frame
    const int expiry = RtpConst::StockTimeout1;
    // 251 slots come before the first frame (lead slots); 130 frames more and the write head has
    // wrapped, a little after the table's start, behind the free cursor: 400 frames at once grow the
    // table there.
    QTest::newRow("next packet 2.9 s late: its slot still kept") << 1 << 10 << 0 << expiry - 100 << "next" << true
                                                                  << false;
    QTest::newRow("next packet 3.5 s late: every slot let go") << 1 << 10 << 0 << expiry + 500 << "next" << false
                                                                << false;
    QTest::newRow("older packet 3.5 s late") << 1 << 10 << 0 << expiry + 500 << "older" << false << false;
    QTest::newRow("next packet 3.5 s late, after the ring wrapped") << 1 << 130 << 0 << expiry + 500 << "next"
                                                                     << false << false;
    // The older packet is a key frame's (frame 125): with the stalled frame's next two packets it
    // makes a run after a quiet second, and the store follows it from the stalled frame on.
    QTest::newRow("older packet 3.5 s late, after the ring wrapped") << 1 << 130 << 0 << expiry + 500 << "older"
                                                                      << false << true;
    QTest::newRow("next packet 3.5 s late, after the ring grew at its end") << 1 << 10 << 200 << expiry + 500 << "next"
                                                                             << false << false;
    QTest::newRow("next packet 3.5 s late, after the ring wrapped and grew in place")
        << 1 << 130 << 400 << expiry + 500 << "next" << false << false;
    QTest::newRow("older packet 3.5 s late, after the ring wrapped and grew in place")
        << 1 << 130 << 400 << expiry + 500 << "older" << false << true;
    QTest::newRow("sender's store: next packet 2.9 s late") << 0 << 10 << 0 << expiry - 100 << "next" << true << false;
    QTest::newRow("sender's store: next packet 3.5 s late") << 0 << 10 << 0 << expiry + 500 << "next" << false
                                                            << false;
    QTest::newRow("sender's store: next packet 3.5 s late, after the ring wrapped and grew in place")
        << 0 << 130 << 400 << expiry + 500 << "next" << false << false;
}

// A sender that stalls in the middle of a frame (a busy PC), a late repair reply, a duplicate, or
// anyone who sends the stream's packets again: a packet of a frame whose slot the store let go of
// (the newest frame's too) is dropped and counted, and the stream goes on. The store is stepped as
// the receive driver (or the distributer, on a sender) steps it, every 10 ms, and its slots are freed as soon
// as they expire, as the freeing thread frees them.
void tst_Rtp_VideoStock::packetAfterTheStoreLetGo()
{
    QFETCH(int, role);
    QFETCH(int, before);
    QFETCH(int, burst);
    QFETCH(int, lateMs);
    QFETCH(QString, late);
    QFETCH(bool, kept);
    QFETCH(bool, restarts);
    constexpr int Tick = 10;
    constexpr int FrameMs = 40;
    Source source;
    RtpVideoStockReceiver r(role);
    QList<int> shown;
    // The receive driver's steps, then the freeing thread's; a sender's distributer runs the decode
    // step (without rebuilding) and the expiry step after each packet it stores.
    const auto steps = [&] {
        if (role == 1) {
            shown += r.settle();
            return;
        }
        while (r.stock.decodeStep(true) || r.stock.expireStep() || r.stock.freeExpired()) {
        }
    };
    const auto take = [&](const H264_Rtp_Data &p) {
        const int result = r.take(received(p));
        steps();
        return result;
    };
    const auto wait = [&](int ms) {
        for (int i = 0; i < ms / Tick; ++i) {
            r.clock += Tick;
            steps();
        }
    };
    // The stream's frames, a key frame each second; the first packet of each is kept.
    std::vector<std::unique_ptr<H264_Rtp_Data>> older;
    int refused = 0;
    const auto send = [&](int count, int gap) {
        for (int i = 0; i < count; ++i) {
            auto packets = source.frame(source.frames % 25 == 0 ? 1 : 3, 1 + source.frames % 3);
            for (const auto &p : packets)
                refused += take(*p) != 0;
            older.push_back(std::move(packets.front()));
            wait(gap);
        }
    };
    send(before, FrameMs);
    const int size = r.stock.tableSize();
    send(burst, 0);
    QCOMPARE(refused, 0);
    QVERIFY(burst == 0 || r.stock.tableSize() > size);

    // The sender stalls after the first packet of a frame of three.
    const auto stalled = source.frame(3, 3);
    QCOMPARE(take(*stalled[0]), 0);
    wait(lateMs);
    const H264_Rtp_Data &packet = late == "next" ? *stalled[1] : *older[older.size() - 5];
    const quint16 frame = packet.extension.frameCounter;
    QCOMPARE(take(packet), kept ? 0 : -1);
    QCOMPARE(r.stock.lateCount(), kept ? 0 : 1);
    // The driver's repair requests and cancels look the frame up.
    QVector<quint16> missing;
    quint16 needed = 0;
    r.stock.missingOf(frame, missing, needed);
    r.stock.isConsumed(frame);

    // The sender goes on: the rest of the frame, then the next second of frames; every one is
    // shown from its next key frame on (the stalled frame was passed unshown, or the store started
    // its numbers again at it).
    for (size_t i = 2; i < stalled.size(); ++i)
        take(*stalled[i]);
    QCOMPARE(r.stock.restartCount(), restarts ? 1 : 0);
    wait(FrameMs);
    shown.clear();
    int next = quint16(lastFrameOf(source) + 1);
    const int end = next + 25;
    next += (25 - source.frames % 25) % 25;
    send(25, FrameMs);
    wait(1000);
    QCOMPARE(refused, 0);
    if (role == 1) {
        QList<int> expected;
        for (int f = next; f < end; ++f)
            expected << quint16(f);
        QCOMPARE(shown, expected);
    } else {
        StockReader *reader = r.stock.openReader();
        QVERIFY(reader);
        VideoGroupView view;
        QVERIFY(r.stock.readGroup(quint16(end - 1), reader, view) > 0);
        r.stock.closeReader(reader);
    }
}

void tst_Rtp_VideoStock::repairReaderAcrossTellings_data()
{
    QTest::addColumn<bool>("whole"); // what came ahead of the frame's own packets
    QTest::newRow("a packet of another k before the frame") << false;
    QTest::newRow("two whole one-packet tellings before the frame") << true;
}

// A retransmission server (a thread of its own) looked a frame up while another host's telling of
// it was the group, and still reads the packets it was shown after the frame's own packets took the
// group and a packet of a third telling came: arrays that were the group's stay until the slot goes.
void tst_Rtp_VideoStock::repairReaderAcrossTellings()
{
    QFETCH(bool, whole);
    Source source;
    Source forger;
    forger.frames = 1000; // other picture bytes
    RtpVideoStockReceiver r;
    for (int f = 0; f < 5; ++f) {
        r.put(source.frame(f ? 3 : 1, 2));
        r.clock += 40;
        r.drain();
    }
    const quint16 next = quint16(lastFrameOf(source) + 1);
    const quint16 sequence = quint16(source.writer.nextSequence() + 20000);
    const auto first = forger.frame(3, whole ? 1 : 7);
    QCOMPARE(r.take(whole ? forgedWhole(*first[0], next, sequence) : forged(*first[0], next, sequence)), 0);

    std::atomic<int> step{0};
    QByteArray looked;
    QByteArray readAfter;
    int k = 0;
    std::thread server([&] {
        StockReader *lease = r.stock.openReader();
        VideoGroupView view;
        k = lease ? r.stock.readGroup(next, lease, view) : -1;
        const H264_Rtp_Data *p = k > 0 ? view.packets[0].load() : nullptr;
        if (p)
            looked = QByteArray(reinterpret_cast<const char *>(p->buffer), p->wireLength());
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
        p = k > 0 ? view.packets[0].load() : nullptr;
        if (p)
            readAfter = QByteArray(reinterpret_cast<const char *>(p->buffer), p->wireLength());
        if (lease)
            r.stock.closeReader(lease);
    });
    while (step.load() != 1)
        std::this_thread::yield();
    if (whole)
        r.take(forgedWhole(*forger.frame(3, 1)[0], next, quint16(sequence + 8)));
    r.put(source.frame(3, 2));
    r.take(forged(*forger.frame(3, 4)[0], next, quint16(sequence + 16)));
    step = 2;
    server.join();

    QCOMPARE(k, first[0]->extension.k);
    QVERIFY(!looked.isEmpty());
    QCOMPARE(readAfter, looked);
    // The frame's own telling is shown.
    r.clock += 500;
    QCOMPARE(r.drain(), QList<int>{next});
}


void tst_Rtp_VideoStock::unshownFrameStopsItsInterval_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("lost whole") << "lost";
    QTest::newRow("two of four data packets lost: beyond repair") << "broken";
    QTest::newRow("its parity lost, a packet of another k under its number") << "contested";
    QTest::newRow("a junk parity packet of its own telling ahead of it") << "junk parity";
    QTest::newRow("the interval's key frame sent again as the next frame") << "key again";
    QTest::newRow("the interval's key frame sent again as the next frame, unmarked") << "key again unmarked";
}

// A frame of the interval shown that is passed unshown, for whatever reason: the frames after it
// would be decoded on a picture the decoder never had (or on an old one), so none of them is handed
// out; the store waits for the next key frame (a seat's reports then ask for one) and the stream
// goes on from it.
void tst_Rtp_VideoStock::unshownFrameStopsItsInterval()
{
    QFETCH(QString, how);
    Source source;
    Source forger;
    forger.frames = 1000; // other picture bytes
    RtpVideoStockReceiver r;
    const auto key = source.frame(1, 3);
    r.put(key);
    r.put(source.frame(3, 2));
    r.put(source.frame(3, 1));
    QCOMPARE(r.drain(), (QList<int>{0, 1, 2}));

    const quint16 number = quint16(lastFrameOf(source) + 1);
    const quint16 sequence = source.writer.nextSequence();
    const auto frame = source.frame(3, how == "broken" ? 4 : 2);
    const int k = frame.front()->extension.k;
    if (how == "broken") {
        r.put(frame, {2, 3});
    } else if (how == "contested") {
        r.put(frame, {k + 1});
        r.take(forged(*forger.frame(3, 3)[0], number, sequence));
    } else if (how == "junk parity") {
        // The frame's own telling (k, m and sequence numbers) with other bytes: it comes first.
        H264_Rtp_Data *junk = received(*frame.back());
        for (int i = RtpConst::VideoHeaderSize; i < junk->bufferSize; ++i)
            junk->buffer[i] = char(i * 13);
        QCOMPARE(r.take(junk), 0);
        r.put(frame);
    } else if (how.startsWith("key again")) {
        // Recorded whole and sent right after the frame before, with the stream's next numbers and
        // its interval: its parity still agrees.
        for (size_t i = 0; i < key.size(); ++i) {
            H264_Rtp_Data *p = forged(*key[i], number, quint16(sequence + i));
            if (how.endsWith("unmarked") && !p->isParity()) {
                p->header.marker = false;
                p->writePacket();
            }
            QCOMPARE(r.take(p), 0);
        }
        r.put(frame);
    }
    r.put(source.frame(3, 1));
    r.put(source.frame(3, 2));
    QList<int> shown;
    for (int i = 0; i < 40; ++i) {
        r.clock += 50;
        shown += r.settle();
    }
    QCOMPARE(shown, QList<int>());
    QCOMPARE(r.unshown.value(0, -1), int(number));
    QVERIFY(r.stock.expectsKeyFrame());

    r.put(source.frame(1, 2));
    r.put(source.frame(3, 1));
    r.clock += 40;
    QCOMPARE(r.settle(), (QList<int>{number + 3, number + 4}));
    QVERIFY(!r.stock.expectsKeyFrame());
}

void tst_Rtp_VideoStock::firstTellingKeepsTheFrame_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("ownShown"); // the frame's own telling is shown, else the other
    QTest::newRow("the frame's own whole, then another whole telling") << "own, other" << true;
    QTest::newRow("the frame's data, another whole telling, then the frame's parity") << "data, other, parity"
                                                                                       << true;
    QTest::newRow("another whole telling, then the frame's own") << "other, own" << false;
}

// Two tellings of a frame that may both be shown (each whole, its parity agreeing): the first keeps
// the frame, so a host that sends one right after the frame's own does not replace it.
void tst_Rtp_VideoStock::firstTellingKeepsTheFrame()
{
    QFETCH(QString, order);
    QFETCH(bool, ownShown);
    Source source;
    Source forger;
    forger.frames = 1000; // other picture bytes
    RtpVideoStockReceiver r;
    r.put(source.frame(1, 1));
    QCOMPARE(r.drain(), QList<int>{0});

    const quint16 number = quint16(lastFrameOf(source) + 1);
    const auto own = source.frame(3, 2);
    const auto model = forger.frame(3, 1);
    const auto other = [&] {
        for (size_t i = 0; i < model.size(); ++i) {
            H264_Rtp_Data *p = forged(*model[i], number, quint16(source.writer.nextSequence() + 20000 + i));
            p->extension.keyFrameCounter = quint16(source.writer.keyFrameCounter());
            if (p->isParity())
                p->writeParityHead();
            else
                p->writePacket();
            r.take(p);
        }
    };
    const int k = own.front()->extension.k;
    if (order == "own, other") {
        r.put(own);
        other();
    } else if (order == "data, other, parity") {
        r.put(own, {k + 1});
        other();
        r.put(own, {1, 2});
    } else {
        other();
        r.put(own);
    }
    QList<QByteArray> pictures;
    r.clock += 40;
    QCOMPARE(r.settle(&pictures), QList<int>{number});
    QCOMPARE(pictures.value(0) == assembled(*model.front()), !ownShown);
}

// A sender's store whose first frames are not key frames (a sender that starts in the middle of an
// interval) has no read cursor to move: after its first slots were let go it takes the stream on
// and serves a repair reader its frames.
void tst_Rtp_VideoStock::senderStartsOnFramesThatAreNotKeyFrames()
{
    Source source;
    RtpVideoStockReceiver r(0);
    const auto steps = [&] {
        while (r.stock.decodeStep(true) || r.stock.expireStep() || r.stock.freeExpired()) {
        }
    };
    const auto send = [&](int kind, int count) {
        for (int i = 0; i < count; ++i) {
            for (const auto &p : source.frame(kind, 1 + i % 3)) {
                QCOMPARE(r.take(received(*p)), 0);
                steps();
            }
            r.clock += 40;
            steps();
        }
    };
    send(3, 10);
    for (int i = 0; i < (RtpConst::StockTimeout1 + 500) / 10; ++i) {
        r.clock += 10;
        steps();
    }
    send(3, 5);
    const quint16 first = 0;
    QVector<quint16> missing;
    quint16 needed = 0;
    r.stock.missingOf(first, missing, needed);
    QVERIFY(!r.stock.isConsumed(first));
    send(1, 1);
    send(3, 5);
    StockReader *reader = r.stock.openReader();
    QVERIFY(reader);
    VideoGroupView view;
    QCOMPARE(r.stock.readGroup(first, reader, view), -1);
    QVERIFY(r.stock.readGroup(quint16(lastFrameOf(source) - 5), reader, view) > 0);
    QVERIFY(view.keyFrame);
    r.stock.closeReader(reader);
}

// Another host claims the next key-frame interval with a key-marked frame of its own, shown in the
// real frame's place (it does not decode); the real frames after it, of the interval before, wait
// for a key frame, and the sender's own key frame of that interval, which the wait asked for, is
// taken and shown, and the stream goes on from it.
void tst_Rtp_VideoStock::keyFrameOfAnIntervalAnotherHostClaimedEndsTheWait()
{
    Source source;
    Source forger;
    forger.frames = 1000; // other picture bytes
    RtpVideoStockReceiver r;
    r.put(source.frame(1, 2));
    r.put(source.frame(3, 1));
    QCOMPARE(r.drain(), (QList<int>{0, 1}));
    const quint16 number = quint16(lastFrameOf(source) + 1);
    H264_Rtp_Data *claim = forgedWhole(*forger.frame(1, 1)[0], number, quint16(source.writer.nextSequence() + 20000));
    claim->extension.keyFrameCounter = quint16(source.writer.keyFrameCounter() + 1);
    claim->writePacket();
    QCOMPARE(r.take(claim), 0);
    QCOMPARE(r.drain(), QList<int>{number});
    r.put(source.frame(3, 1)); // the frame the claim took: its slot was passed
    r.put(source.frame(3, 2));
    r.clock += 300;
    QCOMPARE(r.settle(), QList<int>());
    QVERIFY(r.stock.expectsKeyFrame());
    r.put(source.frame(1, 2));
    r.put(source.frame(3, 1));
    r.clock += 40;
    QCOMPARE(r.settle(), (QList<int>{number + 2, number + 3}));
}

QTEST_GUILESS_MAIN(tst_Rtp_VideoStock)
#include "tst_Rtp_VideoStock.moc"
