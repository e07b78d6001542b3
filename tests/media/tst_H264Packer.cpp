#include "media/rtp/H264Convert.h"
#include "media/rtp/H264Packer.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpFrameWriter.h"

#include <QtTest>

namespace {

constexpr int N = RtpConst::PayloadSize;

// NAL bodies of the given lengths: a header byte of the given type with NRI 2, then counting bytes.
std::vector<QByteArray> makeBodies(const QList<int> &lengths, const QList<int> &types = {})
{
    std::vector<QByteArray> bodies;
    for (int i = 0; i < lengths.size(); ++i) {
        QByteArray body(lengths[i], '\0');
        for (int j = 0; j < body.size(); ++j)
            body[j] = char((i * 31 + j) & 0xFF);
        body[0] = char(0x40 | (i < types.size() ? types[i] : 1));
        bodies.push_back(body);
    }
    return bodies;
}

std::vector<H264NalUnit> unitsOf(const std::vector<QByteArray> &annexB)
{
    std::vector<H264NalUnit> units;
    for (const QByteArray &unit : annexB) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(unit.constData());
        units.push_back({bytes, int(unit.size()), H264Packer::startCodeLength(bytes, int(unit.size()))});
    }
    return units;
}

std::vector<QByteArray> withStartCodes(const std::vector<QByteArray> &bodies)
{
    std::vector<QByteArray> units;
    for (const QByteArray &body : bodies)
        units.push_back(QByteArray::fromHex("00000001") + body);
    return units;
}

QByteArray assembled(const H264Packer::Packets &packets, int *kind = nullptr)
{
    std::vector<H264_Rtp_Data *> raw;
    for (const auto &p : packets)
        raw.push_back(p.get());
    MediaFrame frame;
    if (!H264Convert().assemble(raw.data(), int(raw.size()), &frame))
        return QByteArray();
    if (kind)
        *kind = frame.frameKind;
    return QByteArray(reinterpret_cast<char *>(frame.data), frame.size);
}

} // namespace

class tst_H264Packer : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void fragmentHeaders();
    void aggregateHeader();
    void startCodes_data();
    void startCodes();
    void parityCount_data();
    void parityCount();
    void frameCounters();
    void assembleRejects_data();
    void assembleRejects();
    void assembleUnderLoss_data();
    void assembleUnderLoss();
};

void tst_H264Packer::plan_data()
{
    QTest::addColumn<QList<int>>("bodies");
    QTest::addColumn<QList<int>>("payloads");

    QTest::newRow("body n -> one single NAL") << QList<int>{N} << QList<int>{N};
    QTest::newRow("body n+1 -> FU-A n and 4") << QList<int>{N + 1} << QList<int>{N, 4};
    QTest::newRow("two bodies of n-5 -> STAP-A of n") << QList<int>{500, N - 505} << QList<int>{N};
    QTest::newRow("two bodies of n-4 -> two singles") << QList<int>{500, N - 504} << QList<int>{500, N - 504};
    QTest::newRow("third unit fits exactly") << QList<int>{500, 500, 15} << QList<int>{N};
    QTest::newRow("third unit one too many") << QList<int>{500, 500, 16} << QList<int>{1005, 16};
    QTest::newRow("three small units") << QList<int>{10, 10, 10} << QList<int>{37};
    QTest::newRow("large then small") << QList<int>{3000, 5} << QList<int>{N, N, 961, 5};
    QTest::newRow("small then large") << QList<int>{5, 3000} << QList<int>{5, N, N, 961};
    QTest::newRow("last unit alone") << QList<int>{700} << QList<int>{700};
}

void tst_H264Packer::plan()
{
    QFETCH(QList<int>, bodies);
    QFETCH(QList<int>, payloads);
    const auto raw = makeBodies(bodies);
    const auto units = withStartCodes(raw);
    const auto packets = H264Packer::pack({1, 40, 40}, unitsOf(units), N, true);

    QList<int> got;
    for (const auto &p : packets) {
        got.append(p->extension.dataLength);
        QCOMPARE(p->bufferSize, 32 + N);
        QCOMPARE(p->padding, N - p->extension.dataLength);
        QCOMPARE(p->time, qint64(40));
    }
    QCOMPARE(got, payloads);

    // The assembled frame gives back every body; only the start codes' length may change.
    QByteArray expected;
    for (size_t i = 0; i < raw.size(); ++i)
        expected += QByteArray::fromHex(i == 0 ? "00000001" : "000001") + raw[i];
    QCOMPARE(assembled(packets), expected);

    const auto unpadded = H264Packer::pack({1, 40, 40}, unitsOf(units), N, false);
    QCOMPARE(unpadded.front()->bufferSize, 32 + payloads.front());
}

void tst_H264Packer::fragmentHeaders()
{
    auto bodies = makeBodies({N + 1}, {5});
    bodies[0][0] = char(0x65);
    const auto packets = H264Packer::pack({1, 0, 0}, unitsOf(withStartCodes(bodies)), N, true);
    QCOMPARE(int(packets.size()), 2);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(packets[0]->buffer + 32), 3).toHex(' '), QByteArray("7c 85 01"));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(packets[1]->buffer + 32), 4),
             QByteArray::fromHex("7c45") + bodies[0].right(2));
}

void tst_H264Packer::aggregateHeader()
{
    // NRI 3 (SPS), NRI 2 (slice): the aggregate takes the larger.
    const QByteArray sps = QByteArray::fromHex("6742c01e");
    const QByteArray slice = QByteArray::fromHex("41aabb");
    const auto packets = H264Packer::pack({3, 0, 0}, unitsOf(withStartCodes({sps, slice})), N, true);
    QCOMPARE(int(packets.size()), 1);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(packets[0]->buffer + 32), packets[0]->extension.dataLength).toHex(' '),
             QByteArray("78 00 04 67 42 c0 1e 00 03 41 aa bb"));
}

void tst_H264Packer::startCodes_data()
{
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QByteArray>("prefixes");
    QTest::addColumn<int>("kind");

    QTest::newRow("SPS PPS in STAP-A, IDR single") << QList<int>{8, 4, 1010} << QList<int>{7, 8, 5} << QByteArray("443") << 1;
    QTest::newRow("SPS PPS IDR in one STAP-A") << QList<int>{8, 4, 20} << QList<int>{7, 8, 5} << QByteArray("443") << 3;
    QTest::newRow("slices only") << QList<int>{600, 600} << QList<int>{1, 1} << QByteArray("43") << 3;
    QTest::newRow("IDR in FU-A, SPS in STAP-A") << QList<int>{8, 4, 3000} << QList<int>{7, 8, 5} << QByteArray("443") << 3;
    QTest::newRow("IDR in FU-A first") << QList<int>{3000, 600} << QList<int>{5, 1} << QByteArray("43") << 3;
}

void tst_H264Packer::startCodes()
{
    QFETCH(QList<int>, lengths);
    QFETCH(QList<int>, types);
    QFETCH(QByteArray, prefixes);
    QFETCH(int, kind);
    const auto bodies = makeBodies(lengths, types);
    const auto packets = H264Packer::pack({1, 0, 0}, unitsOf(withStartCodes(bodies)), N, true);
    int gotKind = 0;
    const QByteArray frame = assembled(packets, &gotKind);
    QByteArray expected;
    for (size_t i = 0; i < bodies.size(); ++i)
        expected += QByteArray::fromHex(prefixes[int(i)] == '4' ? "00000001" : "000001") + bodies[i];
    QCOMPARE(frame, expected);
    QCOMPARE(gotKind, kind);
}

void tst_H264Packer::parityCount_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("m");
    QTest::newRow("k=1 -> m=1") << 1 << 1;
    QTest::newRow("k=5 -> m=1") << 5 << 1;
    QTest::newRow("k=6 -> m=2") << 6 << 2;
    QTest::newRow("k=10 -> m=2") << 10 << 2;
    QTest::newRow("k=1270 -> m=254") << 1270 << 254;
    QTest::newRow("k=1271 -> m=255") << 1271 << 255;
    QTest::newRow("k=3000 -> m=255") << 3000 << 255;
}

void tst_H264Packer::parityCount()
{
    QFETCH(int, k);
    QFETCH(int, m);
    QCOMPARE(RtpConst::parityCountFor(k), m);
    if (k > 10)
        return;
    const auto bodies = makeBodies(QList<int>() << (k - 1) * (N - 2) + 2);
    auto data = H264Packer::pack({3, 0, 0}, unitsOf(withStartCodes(bodies)), N, true);
    QCOMPARE(int(data.size()), k);
    RtpFrameWriter writer(7, N, 0);
    const auto packets = writer.writeFrame(std::move(data), 3);
    QCOMPARE(int(packets.size()), k + m);
    QCOMPARE(int(packets.back()->extension.m), m);
    QCOMPARE(int(packets.back()->extension.packetNumber), k + m);
    QCOMPARE(packets.back()->header.payloadType, quint8(97));
}

void tst_H264Packer::frameCounters()
{
    RtpFrameWriter writer(7, N, 65534);
    const QList<int> kinds{1, 3, 3, 2, 3};
    const QList<int> frameCounters{0, 1, 2, 3, 4};
    const QList<int> keyCounters{0, 0, 0, 1, 1};
    const QList<int> firstSequences{65534, 0, 2, 4, 6};
    const auto bodies = makeBodies({10});
    for (int i = 0; i < kinds.size(); ++i) {
        const auto packets = writer.writeFrame(H264Packer::pack({kinds[i], i * 40, i * 40}, unitsOf(withStartCodes(bodies)), N, true), kinds[i]);
        QCOMPARE(int(packets[0]->extension.frameCounter), frameCounters[i]);
        QCOMPARE(int(packets[1]->extension.keyFrameCounter), keyCounters[i]);
        QCOMPARE(int(packets[0]->header.sequenceNumber), firstSequences[i]);
        QCOMPARE(packets[0]->header.marker, kinds[i] != 3);
        QCOMPARE(packets[1]->header.marker, false);
    }
}

void tst_H264Packer::assembleRejects_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("STAP-A unit runs past payload") << QByteArray::fromHex("780010414243");
    QTest::newRow("STAP-A cut length") << QByteArray::fromHex("78000241aa00");
    QTest::newRow("STAP-A zero unit") << QByteArray::fromHex("7800004142");
    QTest::newRow("STAP-A header only") << QByteArray::fromHex("78");
    QTest::newRow("FU-A without header") << QByteArray::fromHex("7c");
}

void tst_H264Packer::assembleRejects()
{
    QFETCH(QByteArray, payload);
    H264_Rtp_Data packet(32 + payload.size(), 0);
    memcpy(packet.buffer + 32, payload.constData(), size_t(payload.size()));
    packet.extension.dataLength = quint16(payload.size());
    H264_Rtp_Data *list[] = {&packet};
    MediaFrame frame;
    QVERIFY(!H264Convert().assemble(list, 1, &frame));
    QVERIFY(!frame.data);

    // A data length beyond the buffer, as a corrupt rebuild could give, is refused as well.
    packet.extension.dataLength = quint16(payload.size() + 1);
    QVERIFY(!H264Convert().assemble(list, 1, &frame));
}

// A 3000-byte unit in three FU-A fragments, then a 5-byte unit: what the player gets when one of
// the fragments is missing. Fragments after a gap are never joined to the part before it.
void tst_H264Packer::assembleUnderLoss_data()
{
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("largeKept");   // bytes of the large unit that are handed on, -1: none

    const int fragment = N - 2;           // body bytes carried by each FU-A packet
    QTest::newRow("nothing lost") << -1 << 3000;
    QTest::newRow("start lost: the rest of the unit is dropped") << 0 << -1;
    QTest::newRow("middle lost: the end is not joined to the start") << 1 << 1 + fragment;
    QTest::newRow("end lost: start and middle only") << 2 << 1 + 2 * fragment;
}

void tst_H264Packer::assembleUnderLoss()
{
    QFETCH(int, lost);
    QFETCH(int, largeKept);
    const auto bodies = makeBodies({3000, 5});
    const auto units = withStartCodes(bodies);
    auto packets = H264Packer::pack({1, 40, 40}, unitsOf(units), N, true);
    QCOMPARE(int(packets.size()), 4);
    if (lost >= 0)
        packets[size_t(lost)].reset();

    QByteArray expected;
    if (largeKept >= 0)
        expected += QByteArray::fromHex("00000001") + bodies[0].left(largeKept);
    expected += QByteArray::fromHex(largeKept >= 0 ? "000001" : "00000001") + bodies[1];
    QCOMPARE(assembled(packets).toHex(), expected.toHex());
}

QTEST_GUILESS_MAIN(tst_H264Packer)
#include "tst_H264Packer.moc"
