#include "files/distribute/PieceHeader.h"

#include <QtTest>

namespace {
QByteArray datagram(const QByteArray &headerHex, int dataLength)
{
    return QByteArray::fromHex(headerHex) + QByteArray(dataLength, '\x5a');
}
} // namespace

class tst_PieceHeader : public QObject
{
    Q_OBJECT

private slots:
    void writesHeaderBigEndian()
    {
        QByteArray buffer(PieceHeader::MaxDatagram, '\0');
        PieceHeader header;
        header.identity = 0x01020304;
        header.piece = 0xA0B0C0D0;
        auto *bytes = reinterpret_cast<uint8_t *>(buffer.data());
        QVERIFY(header.write(bytes, buffer.size()));
        QCOMPARE(buffer.left(9).toHex(), QByteArray("0b01020304a0b0c0d0"));
        QCOMPARE(header.length(), 9);
        QVERIFY(header.setDataLength(1280));
        QCOMPARE(header.length(), 1289);
        QVERIFY(!header.setDataLength(1281));
        QCOMPARE(header.length(), 1289);
        QVERIFY(!header.write(bytes, 8));
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint32>("identity");
        QTest::addColumn<quint32>("piece");
        QTest::addColumn<int>("dataLength");
        QTest::newRow("kind 11 with one byte") << datagram("0b0000002a00000002", 1) << true << 42u << 2u << 1;
        QTest::newRow("kind 11 full piece") << datagram("0bffffffff00000001", 1280) << true << 0xffffffffu << 1u << 1280;
        QTest::newRow("header only") << datagram("0b0000002a00000002", 0) << false << 0u << 0u << 0;
        QTest::newRow("shorter than header") << QByteArray::fromHex("0b000000") << false << 0u << 0u << 0;
        QTest::newRow("empty") << QByteArray() << false << 0u << 0u << 0;
        QTest::newRow("kind 10") << datagram("0a0000002a00000002", 10) << false << 0u << 0u << 0;
        QTest::newRow("more than one piece") << datagram("0b0000002a00000002", 1281) << false << 0u << 0u << 0;
    }
    void reads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(quint32, identity);
        QFETCH(quint32, piece);
        QFETCH(int, dataLength);
        PieceHeader header;
        QCOMPARE(header.read(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size()), ok);
        QCOMPARE(header.identity, identity);
        QCOMPARE(header.piece, piece);
        QCOMPARE(header.dataLength(), dataLength);
        if (ok)
            QCOMPARE(header.data(), reinterpret_cast<const uint8_t *>(bytes.constData()) + 9);
    }

    void pieceArithmetic_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<quint64>("count");
        QTest::addColumn<quint64>("piece");
        QTest::addColumn<int>("length");
        QTest::newRow("1 byte, piece 1") << quint64(1) << quint64(1) << quint64(1) << 1;
        QTest::newRow("1280 bytes, piece 1 full") << quint64(1280) << quint64(1) << quint64(1) << 1280;
        QTest::newRow("1281 bytes, piece 1") << quint64(1281) << quint64(2) << quint64(1) << 1280;
        QTest::newRow("1281 bytes, piece 2 of 1 byte") << quint64(1281) << quint64(2) << quint64(2) << 1;
        QTest::newRow("1281 bytes, piece 3 none") << quint64(1281) << quint64(2) << quint64(3) << 0;
        QTest::newRow("piece 0 none") << quint64(1281) << quint64(2) << quint64(0) << 0;
        QTest::newRow("3 x 1280, last full") << quint64(3840) << quint64(3) << quint64(3) << 1280;
        QTest::newRow("empty file") << quint64(0) << quint64(0) << quint64(1) << 0;
        QTest::newRow("6 GB, last piece") << quint64(6000000000ULL) << quint64(4687500) << quint64(4687500) << 1280;
    }
    void pieceArithmetic()
    {
        QFETCH(quint64, size);
        QFETCH(quint64, count);
        QFETCH(quint64, piece);
        QFETCH(int, length);
        QCOMPARE(PieceHeader::pieceCount(size), count);
        QCOMPARE(PieceHeader::pieceLength(size, piece), length);
    }

    // A receiver takes a piece only when its number and its length fit the announced file.
    void fitsFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint64>("size");
        QTest::addColumn<bool>("fits");
        QTest::newRow("1281 bytes: piece 1 with 1280") << datagram("0b0000000700000001", 1280) << quint64(1281) << true;
        QTest::newRow("1281 bytes: piece 2 with 1") << datagram("0b0000000700000002", 1) << quint64(1281) << true;
        QTest::newRow("1281 bytes: piece 2 with 2") << datagram("0b0000000700000002", 2) << quint64(1281) << false;
        QTest::newRow("1281 bytes: piece 1 short") << datagram("0b0000000700000001", 1279) << quint64(1281) << false;
        QTest::newRow("1281 bytes: piece 3") << datagram("0b0000000700000003", 1) << quint64(1281) << false;
        QTest::newRow("piece 0") << datagram("0b0000000700000000", 1280) << quint64(1281) << false;
        QTest::newRow("piece 2^32-1 of a small file") << datagram("0b00000007ffffffff", 1) << quint64(1281) << false;
        QTest::newRow("empty file") << datagram("0b0000000700000001", 1) << quint64(0) << false;
    }
    void fitsFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint64, size);
        QFETCH(bool, fits);
        PieceHeader header;
        QVERIFY(header.read(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size()));
        QCOMPARE(header.fitsFile(size), fits);
    }

    void refusedReadFitsNothing()
    {
        const QByteArray good = datagram("0b0000000700000001", 1);
        const QByteArray bad = datagram("0c0000000700000001", 1);
        PieceHeader header;
        QVERIFY(header.read(reinterpret_cast<const uint8_t *>(good.constData()), good.size()));
        QVERIFY(!header.read(reinterpret_cast<const uint8_t *>(bad.constData()), bad.size()));
        QVERIFY(!header.fitsFile(1));
        QCOMPARE(header.data(), nullptr);
    }
};

QTEST_APPLESS_MAIN(tst_PieceHeader)
#include "tst_PieceHeader.moc"
