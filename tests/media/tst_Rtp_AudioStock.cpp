#include "media/rtp/RtpAudioWriter.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <QtTest>

namespace {

constexpr int FirstSequence = 100;

// Packets of frames 0..count-1: part 1 "fN", redundant copy "rN", 20 ms apart (with another
// prefix than "f" and "r", and from another first sequence number, a sender that started over).
std::vector<std::unique_ptr<Speex_Rtp_Data>> stream(int count, int first = FirstSequence, const QByteArray &part = "f",
                                                    const QByteArray &copy = "r")
{
    RtpAudioWriter writer(0x77, quint16(first));
    std::vector<std::unique_ptr<Speex_Rtp_Data>> packets;
    for (int i = 0; i < count; ++i)
        packets.push_back(writer.writeFrame(1000 + i * 20, part + QByteArray::number(i), copy + QByteArray::number(i)));
    return packets;
}

Speex_Rtp_Data *received(const Speex_Rtp_Data &sent)
{
    auto *p = new Speex_Rtp_Data;
    if (!p->parse(sent.buffer, sent.bufferSize)) {
        delete p;
        return nullptr;
    }
    return p;
}

struct SoundReceiver
{
    qint64 clock = 0;
    Rtp_AudioStock stock{false, [this] { return clock; }};

    SoundReceiver()
    {
        stock.start(RtpConst::StockPermits, 1, RtpConst::StockTimeout1, RtpConst::StockTimeout2, RtpConst::ReceiverDepth);
    }

    void put(const std::vector<std::unique_ptr<Speex_Rtp_Data>> &packets, const QList<int> &lost = {})
    {
        for (size_t i = 0; i < packets.size(); ++i) {
            if (lost.contains(int(i)))
                continue;
            Speex_Rtp_Data *copy = received(*packets[i]);
            QVERIFY(copy);
            if (stock.write(copy) != 0)
                delete copy;
        }
    }

    // Part 1 of every packet handed out, with its timestamp.
    QStringList read()
    {
        QStringList out;
        std::unique_ptr<Speex_Rtp_Data> frame;
        while (stock.readFrame(frame)) {
            if (frame) {
                out.append(QString("%1@%2").arg(QString::fromLatin1(reinterpret_cast<const char *>(frame->part1()),
                                                                    frame->extension.length1))
                               .arg(frame->time));
                if (frame->extension.length2 != 0 || frame->header.payloadType != 98
                    || frame->bufferSize != 25 + frame->extension.length1)
                    out.append("bad form");
                frame.reset();
            }
        }
        return out;
    }
};

} // namespace

class tst_Rtp_AudioStock : public QObject
{
    Q_OBJECT

private slots:
    void firstPacketLeavesFiveEmptySlots();
    void lostPacketFilledFromNext();
    void lostPairOnlyRequested();
    void refusals();
    void leases();
    void numbersFarFromTheWindow_data();
    void numbersFarFromTheWindow();
    void packetAfterTheStoreLetGo_data();
    void packetAfterTheStoreLetGo();
};

void tst_Rtp_AudioStock::firstPacketLeavesFiveEmptySlots()
{
    SoundReceiver r;
    r.put(stream(1));
    for (int s = FirstSequence - 5; s < FirstSequence; ++s)
        QVERIFY(r.stock.isMissing(quint16(s)));
    QVERIFY(!r.stock.isMissing(FirstSequence - 6));
    QVERIFY(!r.stock.isMissing(FirstSequence));
    QCOMPARE(r.stock.pendingCount(), 1);
}

void tst_Rtp_AudioStock::lostPacketFilledFromNext()
{
    SoundReceiver r;
    r.put(stream(4), {1});
    QVERIFY(r.stock.isMissing(FirstSequence + 1));
    r.clock = 29;
    while (r.stock.decodeStep(false)) {
    }
    QVERIFY(r.stock.isMissing(FirstSequence + 1));
    r.clock = 30;
    while (r.stock.decodeStep(false)) {
    }
    QCOMPARE(r.stock.rebuiltCount(), 1);
    QVERIFY(!r.stock.isMissing(FirstSequence + 1));
    r.clock = 501;
    QCOMPARE(r.read(), (QStringList{"f0@1000", "r1@1020", "f2@1040", "f3@1060"}));
    QCOMPARE(r.stock.pendingCount(), 0);
}

void tst_Rtp_AudioStock::lostPairOnlyRequested()
{
    SoundReceiver r;
    r.put(stream(4), {1, 2});
    r.clock = 30;
    while (r.stock.decodeStep(false)) {
    }
    QCOMPARE(r.stock.rebuiltCount(), 1);
    QList<int> requested;
    quint16 seq = 0;
    r.clock = 60;
    QCOMPARE(r.stock.nackStep(seq), -1);
    r.clock = 61;
    int result = 0;
    while ((result = r.stock.nackStep(seq)) >= 0) {
        if (result == 1)
            requested.append(seq);
    }
    QCOMPARE(requested, (QList<int>{95, 96, 97, 98, 99, 101}));
    r.clock = 561;
    QCOMPARE(r.read(), (QStringList{"f0@1000", "r2@1040", "f3@1060"}));
}

void tst_Rtp_AudioStock::refusals()
{
    SoundReceiver r;
    const auto packets = stream(2);
    r.put(packets);
    Speex_Rtp_Data *duplicate = received(*packets[1]);
    QCOMPARE(r.stock.write(duplicate), -1);
    delete duplicate;
    QCOMPARE(r.stock.droppedCount(), 0);

    Speex_Rtp_Data *bad = received(*packets[0]);
    bad->extension.length2 = 60000;
    QCOMPARE(r.stock.write(bad), -1);
    delete bad;
    QCOMPARE(r.stock.droppedCount(), 1);
}

void tst_Rtp_AudioStock::leases()
{
    SoundReceiver r;
    r.put(stream(3), {1});
    StockReader *reader = r.stock.openReader();
    QVERIFY(reader);
    const Speex_Rtp_Data *packet = nullptr;
    QCOMPARE(r.stock.readPacket(FirstSequence, reader, packet), 1);
    QCOMPARE(packet->header.sequenceNumber, quint16(FirstSequence));
    QCOMPARE(r.stock.readPacket(FirstSequence + 1, reader, packet), 0);
    QCOMPARE(r.stock.readPacket(FirstSequence + 3, reader, packet), -1);
    QCOMPARE(r.stock.readPacket(FirstSequence - 6, reader, packet), -1);
    r.stock.closeReader(reader);
}

void tst_Rtp_AudioStock::numbersFarFromTheWindow_data()
{
    QTest::addColumn<int>("first");   // first sequence number of the packets that come from far away
    QTest::addColumn<int>("count");   // how many, in sequence
    QTest::addColumn<bool>("coming"); // the real sound plays, 20 ms apart, before and after them
    QTest::addColumn<bool>("restart"); // the store follows them
    QTest::newRow("one forged packet 5000 ahead") << FirstSequence + 5000 << 1 << false << false;
    QTest::newRow("one forged packet 5000 behind") << FirstSequence - 5000 << 1 << false << false;
    QTest::newRow("one forged packet just past the window")
        << FirstSequence + 10 + RtpConst::AudioJumpWindow << 1 << false << false;
    QTest::newRow("seven in sequence") << FirstSequence + 30000 << RtpConst::RestartRunPackets - 1 << false << false;
    QTest::newRow("eight in sequence: the sender started over") << FirstSequence + 30000
                                                                << RtpConst::RestartRunPackets << false << true;
    QTest::newRow("eight in sequence while the sound still comes") << FirstSequence + 30000
                                                                   << RtpConst::RestartRunPackets << true << false;
    QTest::newRow("twenty in sequence, 100 behind, while the sound still comes")
        << FirstSequence - 100 << 20 << true << false;
}

// One packet far from the newest number takes no slot and moves nothing: the sound goes on (a
// forged sequence number 5000 ahead used to stop it for good). Only a run of such packets in
// sequence, as a sender that really started over sends, makes the store follow them, and only once
// the sound it plays went quiet.
void tst_Rtp_AudioStock::numbersFarFromTheWindow()
{
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(bool, coming);
    QFETCH(bool, restart);
    SoundReceiver r;
    // Sound that goes on plays a second before the forged packets come, and on after them.
    const int total = coming ? 90 : 40;
    const auto real = stream(total);
    auto putReal = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            Speex_Rtp_Data *copy = received(*real[size_t(i)]);
            if (r.stock.write(copy) != 0)
                delete copy;
        }
    };
    putReal(0, 10);
    const int size = r.stock.tableSize();
    const auto forged = stream(count, first, "x", "y");
    int before = 10;
    if (coming) {
        for (; before < 60; ++before) {
            r.clock += 20;
            putReal(before, before + 1);
        }
        // All of the forged run between two of the real packets.
        r.put(forged);
    } else {
        // The store follows other numbers only once its own went quiet.
        r.clock += RtpConst::RestartQuietMs;
        r.put(forged);
    }
    QCOMPARE(r.stock.tableSize(), size);
    QCOMPARE(r.stock.restartCount(), restart ? 1 : 0);
    if (!coming)
        QCOMPARE(r.stock.farCount(), restart ? count - 1 : count);
    QStringList expected;
    for (int i = 0; i < before; ++i)
        expected << QString("f%1@%2").arg(i).arg(1000 + i * 20);
    if (restart) {
        // The packets of the run before the last were dropped; from the last one on the store
        // follows the new numbers.
        expected << QString("x%1@%2").arg(count - 1).arg(1000 + (count - 1) * 20);
    } else {
        putReal(before, total);
        for (int i = before; i < total; ++i)
            expected << QString("f%1@%2").arg(i).arg(1000 + i * 20);
    }
    r.clock += 501;
    QCOMPARE(r.read(), expected);
}

void tst_Rtp_AudioStock::packetAfterTheStoreLetGo_data()
{
    QTest::addColumn<int>("role");     // 1 a receiver's store, 0 a sender's
    QTest::addColumn<int>("before");   // packets of the sound before the newest one
    QTest::addColumn<int>("burst");    // packets then found at once (the receiving thread held up)
    QTest::addColumn<int>("lateMs");   // how long after the newest packet it comes again
    QTest::addColumn<QString>("late"); // "newest": the newest packet again; "older": a packet 5 older
    QTest::addColumn<bool>("let");     // its slot was let go of (counted)
    const int expiry = RtpConst::StockTimeout1;
    // 5 lead slots come before the first packet; 400 packets more and the write head has wrapped,
    // a little after the table's start, behind the free cursor: 300 at once grow the table there.
    QTest::newRow("newest packet again 2.9 s later: a duplicate") << 1 << 10 << 0 << expiry - 100 << "newest" << false;
    QTest::newRow("newest packet again 3.5 s later: every slot let go") << 1 << 10 << 0 << expiry + 500 << "newest"
                                                                        << true;
    QTest::newRow("older packet 3.5 s later") << 1 << 10 << 0 << expiry + 500 << "older" << true;
    QTest::newRow("newest packet again 3.5 s later, after the ring wrapped") << 1 << 400 << 0 << expiry + 500
                                                                             << "newest" << true;
    QTest::newRow("older packet 3.5 s later, after the ring wrapped") << 1 << 400 << 0 << expiry + 500 << "older"
                                                                      << true;
    QTest::newRow("newest packet again 3.5 s later, after the ring grew at its end")
        << 1 << 50 << 330 << expiry + 500 << "newest" << true;
    QTest::newRow("newest packet again 3.5 s later, after the ring wrapped and grew in place")
        << 1 << 400 << 300 << expiry + 500 << "newest" << true;
    QTest::newRow("older packet 3.5 s later, after the ring wrapped and grew in place")
        << 1 << 400 << 300 << expiry + 500 << "older" << true;
    QTest::newRow("sender's store: newest packet again 3.5 s later") << 0 << 10 << 0 << expiry + 500 << "newest"
                                                                     << true;
    QTest::newRow("sender's store: newest packet again 3.5 s later, after the ring wrapped and grew in place")
        << 0 << 400 << 300 << expiry + 500 << "newest" << true;
}

// The newest sound packet again, or an older one, after the store let go of its slot (a sender that
// stalled, a late repair reply, a duplicate, anyone who sends it again): dropped and counted, and
// the sound goes on. The store is stepped as the receive driver (or the distributer, on a sender)
// steps it, every 10 ms, and its slots are freed as soon as they expire, as the freeing thread frees
// them.
void tst_Rtp_AudioStock::packetAfterTheStoreLetGo()
{
    QFETCH(int, role);
    QFETCH(int, before);
    QFETCH(int, burst);
    QFETCH(int, lateMs);
    QFETCH(QString, late);
    QFETCH(bool, let);
    constexpr int Tick = 10;
    constexpr int PacketMs = 20;
    qint64 clock = 0;
    Rtp_AudioStock stock(false, [&clock] { return clock; });
    stock.start(RtpConst::StockPermits, role, RtpConst::StockTimeout1, RtpConst::StockTimeout2,
                role == 1 ? RtpConst::ReceiverDepth : 0);
    QStringList heard;
    // The receive driver's steps, then the freeing thread's; a sender's distributer runs the decode
    // step (without rebuilding) and the expiry step after each packet it stores.
    const auto steps = [&] {
        bool moved = true;
        while (moved && role == 1) {
            moved = stock.decodeStep(false);
            std::unique_ptr<Speex_Rtp_Data> frame;
            if (stock.readFrame(frame)) {
                moved = true;
                if (frame)
                    heard << QString::fromLatin1(reinterpret_cast<const char *>(frame->part1()),
                                                 frame->extension.length1);
            }
            quint16 number = 0;
            moved = stock.nackStep(number) >= 0 || moved;
        }
        while ((role == 0 && stock.decodeStep(true)) || stock.expireStep() || stock.freeExpired()) {
        }
    };
    // Writes a copy as the driver does: the table grows when the packet asks for it.
    const auto take = [&](const Speex_Rtp_Data &sent) {
        Speex_Rtp_Data *p = received(sent);
        int result = stock.write(p);
        if (result > 0)
            result = stock.expand(result) ? stock.write(p) : -1;
        if (result != 0)
            delete p;
        steps();
        return result;
    };
    const auto wait = [&](int ms) {
        for (int i = 0; i < ms / Tick; ++i) {
            clock += Tick;
            steps();
        }
    };
    const int total = before + burst + 1 + 20;
    const auto sound = stream(total);
    int sent = 0;
    int refused = 0;
    const auto send = [&](int count, int gap) {
        for (int i = 0; i < count; ++i) {
            refused += take(*sound[size_t(sent++)]) != 0;
            wait(gap);
        }
    };
    send(before, PacketMs);
    const int size = stock.tableSize();
    send(burst, 0);
    send(1, 0);
    QCOMPARE(refused, 0);
    QVERIFY(burst == 0 || stock.tableSize() > size);

    wait(lateMs);
    const Speex_Rtp_Data &packet = *sound[size_t(late == "newest" ? sent - 1 : sent - 6)];
    const quint16 number = packet.header.sequenceNumber;
    QCOMPARE(take(packet), -1);
    QCOMPARE(stock.lateCount(), let ? 1 : 0);
    // The driver's repair requests and cancels look the number up.
    stock.isMissing(number);
    stock.isConsumed(number);

    // The sound goes on: every packet is heard.
    heard.clear();
    const int next = sent;
    send(total - sent, PacketMs);
    wait(1000);
    QCOMPARE(refused, 0);
    if (role == 1) {
        QStringList expected;
        for (int i = next; i < total; ++i)
            expected << QString("f%1").arg(i);
        QCOMPARE(heard, expected);
    } else {
        StockReader *reader = stock.openReader();
        QVERIFY(reader);
        const Speex_Rtp_Data *last = nullptr;
        QCOMPARE(stock.readPacket(sound.back()->header.sequenceNumber, reader, last), 1);
        stock.closeReader(reader);
    }
}

QTEST_GUILESS_MAIN(tst_Rtp_AudioStock)
#include "tst_Rtp_AudioStock.moc"
