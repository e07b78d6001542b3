#include "core/ByteCodec.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {
QByteArray bytes(const uint8_t *p, int n)
{
    return QByteArray(reinterpret_cast<const char *>(p), n);
}
} // namespace

class tst_ByteCodec : public QObject
{
    Q_OBJECT

private slots:
    void integers()
    {
        uint8_t b[8] = {};
        writeShortBE(b, -2);
        QCOMPARE(bytes(b, 2).toHex(), QByteArray("fffe"));
        QCOMPARE(readShortBE(b), quint16(65534));
        writeUShortBE(b, 0x1234);
        QCOMPARE(bytes(b, 2).toHex(), QByteArray("1234"));
        writeIntBE(b, -5);
        QCOMPARE(bytes(b, 4).toHex(), QByteArray("fffffffb"));
        QCOMPARE(qint32(readIntBE(b)), -5);
        writeUIntBE(b, 0x0a0b0c0du);
        QCOMPARE(bytes(b, 4).toHex(), QByteArray("0a0b0c0d"));
        QCOMPARE(readIntBE(b), 0x0a0b0c0du);
        writeLongBE(b, 0x0102030405060708ull);
        QCOMPARE(bytes(b, 8).toHex(), QByteArray("0102030405060708"));
        QCOMPARE(readLongBE(b), 0x0102030405060708ull);
    }

    void floats_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("0.0 -> 00000000") << 0.0f << QByteArray("00000000");
        QTest::newRow("-0.0 -> 80000000") << -0.0f << QByteArray("80000000");
        QTest::newRow("0.25 -> 3e800000") << 0.25f << QByteArray("3e800000");
        QTest::newRow("0.75 -> 3f400000") << 0.75f << QByteArray("3f400000");
        QTest::newRow("smallest subnormal") << std::numeric_limits<float>::denorm_min() << QByteArray("00000001");
        QTest::newRow("-inf") << -std::numeric_limits<float>::infinity() << QByteArray("ff800000");
        QTest::newRow("NaN -> 7fffffff") << std::numeric_limits<float>::quiet_NaN() << QByteArray("7fffffff");
        QTest::newRow("negative NaN -> 7fffffff") << -std::numeric_limits<float>::quiet_NaN() << QByteArray("7fffffff");
    }
    void floats()
    {
        QFETCH(float, value);
        QFETCH(QByteArray, hex);
        uint8_t b[4];
        writeFloatBE(b, value);
        QCOMPARE(bytes(b, 4).toHex(), hex);
        const float back = readFloatBE(b);
        if (std::isnan(value)) {
            QVERIFY(std::isnan(back));
        } else {
            QCOMPARE(std::signbit(back), std::signbit(value));
            QCOMPARE(back, value);
        }
    }

    void doubles_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("1.0 -> 3ff0...") << 1.0 << QByteArray("3ff0000000000000");
        QTest::newRow("-0.0") << -0.0 << QByteArray("8000000000000000");
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << QByteArray("7ff0000000000000");
        QTest::newRow("NaN -> 7fff...") << std::numeric_limits<double>::quiet_NaN() << QByteArray("7fffffffffffffff");
    }
    void doubles()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, hex);
        uint8_t b[8];
        writeDoubleBE(b, value);
        QCOMPARE(bytes(b, 8).toHex(), hex);
        const double back = readDoubleBE(b);
        if (std::isnan(value)) {
            QVERIFY(std::isnan(back));
        } else {
            QCOMPARE(std::signbit(back), std::signbit(value));
            QCOMPARE(back, value);
        }
    }

    void signallingNaNReadsQuiet()
    {
        const uint8_t s[4] = {0x7f, 0x80, 0x00, 0x01};
        QVERIFY(std::isnan(readFloatBE(s)));
        const uint8_t d[8] = {0xff, 0xf0, 0, 0, 0, 0, 0, 1};
        QVERIFY(std::isnan(readDoubleBE(d)));
    }

    void seq_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<bool>("after");
        QTest::addColumn<int>("gap");
        QTest::newRow("5 after 65530: true, gap 10") << 5 << 65530 << true << 10;
        QTest::newRow("65530 after 5: false, gap 10") << 65530 << 5 << false << 10;
        QTest::newRow("10011 after 10: true, gap 10000") << 10011 << 10 << true << 10000;
        QTest::newRow("10012 after 10: false, gap 55533") << 10012 << 10 << false << 55533;
        QTest::newRow("10 after 10011: false, gap 10000") << 10 << 10011 << false << 10000;
        QTest::newRow("10 after 10012: true, gap 55533") << 10 << 10012 << true << 55533;
        QTest::newRow("11 after 10: true, gap 0") << 11 << 10 << true << 0;
        QTest::newRow("0 after 65535: true, gap 0") << 0 << 65535 << true << 0;
        QTest::newRow("10 after 11: false, gap 0") << 10 << 11 << false << 0;
    }
    void seq()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(bool, after);
        QFETCH(int, gap);
        int g = -1;
        QCOMPARE(seqAfter(quint16(a), quint16(b), g), after);
        QCOMPARE(g, gap);
        g = -1;
        QCOMPARE(seqNotAfter(quint16(a), quint16(b), g), !after);
        QCOMPARE(g, gap);
    }

    void seqEqualLeavesGap()
    {
        int g = 77;
        QVERIFY(!seqAfter(9, 9, g));
        QCOMPARE(g, 77);
        QVERIFY(seqNotAfter(9, 9, g));
        QCOMPARE(g, 77);
    }

    void bits_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("bit 1 -> 0x80 of byte 0") << 1 << QByteArray("8000");
        QTest::newRow("bit 8 -> 0x01 of byte 0") << 8 << QByteArray("0100");
        QTest::newRow("bit 9 -> 0x80 of byte 1") << 9 << QByteArray("0080");
        QTest::newRow("bit 16 -> 0x01 of byte 1") << 16 << QByteArray("0001");
    }
    void bits()
    {
        QFETCH(int, n);
        QFETCH(QByteArray, hex);
        uint8_t b[2] = {0, 0};
        setBit(b, n, 1);
        QCOMPARE(bytes(b, 2).toHex(), hex);
        for (int i = 1; i <= 16; ++i)
            QCOMPARE(getBit(b, i), i == n ? 1 : 0);
        uint8_t full[2] = {0xff, 0xff};
        setBit(full, n, 0);
        QCOMPARE(getBit(full, n), 0);
        for (int i = 1; i <= 16; ++i)
            QCOMPARE(getBit(full, i), i == n ? 0 : 1);
    }

    void hexToBytes16Uuid()
    {
        uint8_t out[16] = {};
        QVERIFY(hexToBytes16(QStringLiteral("00112233445566778899aAbBcCdDeEfF"), out));
        QCOMPARE(bytes(out, 16).toHex(), QByteArray("00112233445566778899aabbccddeeff"));
        QVERIFY(!hexToBytes16(QStringLiteral("0011"), out));
    }
};

QTEST_APPLESS_MAIN(tst_ByteCodec)
#include "tst_ByteCodec.moc"
