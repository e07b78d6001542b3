#include "net/discovery/DnsAnnouncement.h"

#include <QtTest>

#include <cstring>

Q_DECLARE_METATYPE(SeatPosition)

// The announcement datagram byte for byte: its parts, their offsets and the seat bitmaps.
class tst_DnsAnnouncement : public QObject
{
    Q_OBJECT

private slots:
    void composeLayout();
    void versionFollowsHostName();
    void seatInfoRead_data();
    void seatInfoRead();
    void seatInfoWriteSkipsSeatsOutsideGrid_data();
    void seatInfoWriteSkipsSeatsOutsideGrid();
    void impliedLength_data();
    void impliedLength();
    void noticeWithoutVersionReadsZero();
};

namespace {

QByteArray bytesOf(const ByteBuffer &buffer)
{
    return QByteArray(reinterpret_cast<const char *>(buffer.data), buffer.length);
}

DnsAnnouncement *received(const QByteArray &bytes)
{
    auto *block = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(bytes.size())));
    std::memcpy(block, bytes.constData(), static_cast<size_t>(bytes.size()));
    return new DnsAnnouncement(block, bytes.size());
}

QByteArray seatInfoBytes(const QByteArray &gridByte, const QByteArray &occupied, const QByteArray &all)
{
    return QByteArray::fromHex(QByteArray(96, '0') + "0000" + gridByte + occupied + "00" + all);
}

} // namespace

void tst_DnsAnnouncement::composeLayout()
{
    DnsAnnouncement a;
    for (int i = 0; i < 16; ++i)
        a.identity.casterId[i] = static_cast<uint8_t>(i);
    std::memset(a.identity.tag, 0x11, sizeof a.identity.tag);
    std::memset(a.seatInfo.seatFileKey, 0xAB, sizeof a.seatInfo.seatFileKey);
    a.seatInfo.seatPort = 0x1234;
    a.seatInfo.rowCount = 3;
    a.seatInfo.columnCount = 4;
    a.seatInfo.occupiedSeats = {SeatPosition(1, 1), SeatPosition(3, 4)};
    a.seatInfo.freeSeats = {SeatPosition(2, 2)};
    a.seatInfo.setPasswordRequired(true);
    a.notice.filePort = 0x5678;
    a.notice.hostName.setText(QStringLiteral("host-a"));
    a.notice.version = AppVersion(1, 6, 2, 0);
    QVERIFY(a.compose());

    const QByteArray expected = QByteArray("0a")
        + "000102030405060708090a0b0c0d0e0f" + QByteArray(64, '1')
        + QByteArray(96, 'a').replace("aa", "ab") + "1234" + "34"
        + "8010" + QByteArray(22, '0') + "80" + "8410" + QByteArray(22, '0')
        + "5678" + "0000" + "0006" + "686f73742d61" + "0100" "0600" "0200" "0000";
    QCOMPARE(bytesOf(a.datagram).toHex(), expected);
    QCOMPARE(a.datagram.length, 141 + 6);

    std::unique_ptr<DnsAnnouncement> back(received(bytesOf(a.datagram)));
    QVERIFY(back->parseIdentity());
    QVERIFY(back->parseSeatInfo());
    QVERIFY(back->parseNotice());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(back->identity.casterId), 16).toHex(),
             QByteArray("000102030405060708090a0b0c0d0e0f"));
    QCOMPARE(back->seatInfo.seatPort, quint16(0x1234));
    QCOMPARE(back->seatInfo.occupiedSeats, (QList<SeatPosition>{SeatPosition(1, 1), SeatPosition(3, 4)}));
    QCOMPARE(back->seatInfo.freeSeats, QList<SeatPosition>{SeatPosition(2, 2)});
    QVERIFY(back->seatInfo.passwordRequired());
    QCOMPARE(back->notice.filePort, quint16(0x5678));
    QCOMPARE(back->notice.hostName.toString(), QStringLiteral("host-a"));
    QVERIFY(back->notice.version == AppVersion(1, 6, 2, 0));
}

void tst_DnsAnnouncement::versionFollowsHostName()
{
    DnsAnnouncement a;
    a.notice.hostName.setText(QString(40, QLatin1Char('h')));
    a.notice.version = AppVersion(0x0102, 0x0304, 0x0506, 0x0708);
    QVERIFY(a.compose());
    QCOMPARE(a.datagram.length, 181);
    QCOMPARE(bytesOf(a.datagram).mid(173).toHex(), QByteArray("0201040306050807"));
    QCOMPARE(DnsAnnouncement::impliedLength(a.datagram.data, a.datagram.length), 181);
}

void tst_DnsAnnouncement::seatInfoRead_data()
{
    QTest::addColumn<QByteArray>("seatInfo");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<SeatPosition>>("occupied");
    QTest::addColumn<QList<SeatPosition>>("free");

    const QByteArray full(26, 'f');
    QTest::newRow("3x4, bits 1 and 12 occupied, 6 free")
        << seatInfoBytes("34", "8010" + QByteArray(22, '0'), "8410" + QByteArray(22, '0')) << 3 << 4
        << QList<SeatPosition>{SeatPosition(1, 1), SeatPosition(3, 4)} << QList<SeatPosition>{SeatPosition(2, 2)};
    // Non-square grids: the bit of a seat steps by the column count, and bits past rows x columns
    // (bit 7 here) give no seat.
    QTest::newRow("2x3, (1,3) and (2,1) occupied, (2,3) free, bit 7 ignored")
        << seatInfoBytes("23", "30" + QByteArray(24, '0'), "36" + QByteArray(24, '0')) << 2 << 3
        << QList<SeatPosition>{SeatPosition(1, 3), SeatPosition(2, 1)} << QList<SeatPosition>{SeatPosition(2, 3)};
    QTest::newRow("3x2, (1,2) and (2,1) occupied, (3,2) free, bit 7 ignored")
        << seatInfoBytes("32", "60" + QByteArray(24, '0'), "66" + QByteArray(24, '0')) << 3 << 2
        << QList<SeatPosition>{SeatPosition(1, 2), SeatPosition(2, 1)} << QList<SeatPosition>{SeatPosition(3, 2)};
    QTest::newRow("byte 50 zero: no seats whatever the bitmaps hold")
        << seatInfoBytes("00", full, full) << 0 << 0 << QList<SeatPosition>() << QList<SeatPosition>();
    QTest::newRow("11 rows: no session") << seatInfoBytes("b4", full, full) << 0 << 0
                                         << QList<SeatPosition>() << QList<SeatPosition>();
    QTest::newRow("15 columns: no session") << seatInfoBytes("2f", full, full) << 0 << 0
                                            << QList<SeatPosition>() << QList<SeatPosition>();
    QList<SeatPosition> lastRow;
    for (quint8 c = 1; c <= 10; ++c)
        lastRow.append(SeatPosition(10, c));
    QTest::newRow("10x10, bits 91..100 free, bits past 100 ignored")
        << seatInfoBytes("aa", QByteArray(26, '0'), QByteArray(22, '0') + "3f" + "ff") << 10 << 10
        << QList<SeatPosition>() << lastRow;
}

void tst_DnsAnnouncement::seatInfoRead()
{
    QFETCH(QByteArray, seatInfo);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QList<SeatPosition>, occupied);
    QFETCH(QList<SeatPosition>, free);
    QCOMPARE(seatInfo.size(), 78);
    DnsSeatInfo info;
    info.occupiedSeats.append(SeatPosition(9, 9));
    QVERIFY(info.read(reinterpret_cast<const uint8_t *>(seatInfo.constData()), seatInfo.size()));
    QCOMPARE(info.rowCount, rows);
    QCOMPARE(info.columnCount, columns);
    QCOMPARE(info.occupiedSeats, occupied);
    QCOMPARE(info.freeSeats, free);
    QVERIFY(!info.read(reinterpret_cast<const uint8_t *>(seatInfo.constData()), 77));
}

void tst_DnsAnnouncement::seatInfoWriteSkipsSeatsOutsideGrid_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QByteArray>("tail");

    // Byte 50 onwards: grid, occupied bitmap, flag, all-seat bitmap.
    QTest::newRow("3x4: (4,1) and (1,5) set nothing")
        << 3 << 4 << QByteArray("34" "8000" + QByteArray(22, '0') + "00" "8000" + QByteArray(22, '0'));
    QTest::newRow("11x11: nothing at all") << 11 << 11
                                           << QByteArray("00" + QByteArray(26, '0') + "00" + QByteArray(26, '0'));
}

void tst_DnsAnnouncement::seatInfoWriteSkipsSeatsOutsideGrid()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QByteArray, tail);
    DnsSeatInfo info;
    info.rowCount = rows;
    info.columnCount = columns;
    info.occupiedSeats = {SeatPosition(1, 1), SeatPosition(4, 1), SeatPosition(1, 5), SeatPosition(11, 11)};
    info.freeSeats = {SeatPosition(0, 0), SeatPosition(255, 255)};
    uint8_t out[80];
    std::memset(out, 0xEE, sizeof out);
    QVERIFY(info.write(out, 78));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out) + 50, 28).toHex(), tail);
    QCOMPARE(out[78], uint8_t(0xEE));
    QVERIFY(!info.write(out, 77));
}

void tst_DnsAnnouncement::impliedLength_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("implied");

    QByteArray base(141, '\0');
    base[0] = 10;
    QTest::newRow("no host name: 141") << base << 141;
    QTest::newRow("140 bytes: short") << base.left(140) << -1;
    QByteArray named = base;
    named[132] = 5;
    QTest::newRow("host name of 5 claims 146") << named << 146;
    QByteArray negative = base;
    negative[131] = char(0x80);
    QTest::newRow("count 0x8000 is impossible") << negative << -1;
}

void tst_DnsAnnouncement::impliedLength()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, implied);
    QCOMPARE(DnsAnnouncement::impliedLength(reinterpret_cast<const uint8_t *>(datagram.constData()), datagram.size()),
             implied);
}

void tst_DnsAnnouncement::noticeWithoutVersionReadsZero()
{
    const QByteArray bytes = QByteArray::fromHex("0001" "0000" "0002" "6869" "0100");
    DnsNoticeInfo notice;
    notice.version = AppVersion(9, 9, 9, 9);
    QVERIFY(notice.read(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size()));
    QCOMPARE(notice.hostName.toString(), QStringLiteral("hi"));
    QVERIFY(notice.version == AppVersion());
    QVERIFY(!notice.read(reinterpret_cast<const uint8_t *>(bytes.constData()), 5));
}

QTEST_GUILESS_MAIN(tst_DnsAnnouncement)
#include "tst_DnsAnnouncement.moc"
