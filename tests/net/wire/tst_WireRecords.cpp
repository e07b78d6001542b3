#include "WireBytes.h"
#include "net/wire/ByteBuffer.h"
#include "net/wire/HeadData.h"
#include "net/wire/SeatPosition.h"
#include "net/wire/TextStream.h"
#include "net/wire/TypeHeadData.h"

#include <QtTest>

#include <algorithm>

namespace {
QByteArray bytes(const uint8_t *p, int n)
{
    return QByteArray(reinterpret_cast<const char *>(p), n);
}
} // namespace

// ByteBuffer, HeadData, TypeHeadData, TextStream and SeatPosition: the fixed records under every
// command.
class tst_WireRecords : public QObject
{
    Q_OBJECT

private slots:
    void resizeKeepsBlockAtSameLength()
    {
        ByteBuffer b;
        b.resize(4);
        QVERIFY(b.data);
        std::fill(b.data, b.data + 4, 0xAB);
        uint8_t *before = b.data;
        b.resize(4);
        QCOMPARE(b.data, before);
        QCOMPARE(bytes(b.data, 4).toHex(), QByteArray("abababab"));
    }

    void resizeBeyondLimit_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("32768") << 32768;
        QTest::newRow("40000") << 40000;
        QTest::newRow("65535") << 65535;
        QTest::newRow("70000 does not wrap to 4464") << 70000;
        QTest::newRow("negative") << -3;
    }
    void resizeBeyondLimit()
    {
        QFETCH(int, n);
        ByteBuffer b;
        b.resize(10);
        b.resize(n);
        QVERIFY(!b.data);
        QVERIFY(b.length < 0);
        TextStream t;
        QVERIFY(!t.write(b.data, b.length));
    }

    void resizeLargestAllowed()
    {
        ByteBuffer b;
        b.resize(32767);
        QVERIFY(b.data);
        QCOMPARE(b.length, 32767);
    }

    void lendNeverFrees()
    {
        QByteArray frame = QByteArray::fromHex("0102030405060708");
        {
            ByteBuffer b;
            b.resize(8);
            b.lend(u8(frame), frame.size());
            QVERIFY(b.isLent());
            QCOMPARE(b.length, 8);
            QCOMPARE(b.takeBlock(), static_cast<uint8_t *>(nullptr));
        } // destroyed while still lent: must not free the QByteArray's storage
        QCOMPARE(frame.toHex(), QByteArray("0102030405060708"));
        ByteBuffer b;
        b.lend(u8(frame), frame.size());
        b.detach();
        QVERIFY(!b.data);
        QCOMPARE(b.length, 0);
        QVERIFY(!b.isLent());
    }

    void headData()
    {
        HeadData h;
        QCOMPARE(h.size(), 8);
        QCOMPARE(h.type, 0u);
        h.type = 94;
        h.number = 7;
        uint8_t b[8];
        QVERIFY(!h.write(b, 7));
        QVERIFY(h.write(b, 8));
        QCOMPARE(bytes(b, 8).toHex(), QByteArray("0000005e00000007"));
        HeadData back;
        QVERIFY(!back.read(b, 7));
        QCOMPARE(back.type, 0u);
        QVERIFY(back.read(b, 8));
        QCOMPARE(back.type, 94u);
        QCOMPARE(back.number, 7u);
    }

    void typeHeadData_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("type 31 length 2047 -> ffff") << 31 << 2047 << QByteArray("ffff");
        QTest::newRow("type 10 length 300 -> 512c") << 10 << 300 << QByteArray("512c");
        QTest::newRow("type 0 length 0 -> 0000") << 0 << 0 << QByteArray("0000");
        QTest::newRow("type 1 length 256 -> 0900") << 1 << 256 << QByteArray("0900");
    }
    void typeHeadData()
    {
        QFETCH(int, type);
        QFETCH(int, length);
        QFETCH(QByteArray, hex);
        TypeHeadData h;
        h.type = quint8(type);
        h.length = quint16(length);
        uint8_t b[2] = {0, 0};
        QVERIFY(!h.write(b, 1));
        QVERIFY(h.write(b, 2));
        QCOMPARE(bytes(b, 2).toHex(), hex);
        TypeHeadData back;
        QVERIFY(!back.read(b, 1));
        QVERIFY(back.read(b, 2));
        QCOMPARE(int(back.type), type);
        QCOMPARE(int(back.length), length);
        QCOMPARE(int(TypeHeadData::typeOf(b[0])), type);
    }

    void textStream_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty -> 0000") << QByteArray::fromHex("0000") << true << QString();
        QTest::newRow("utf-8 text") << QByteArray::fromHex("0006e5bca0e4b889") << true << QStringLiteral("张三");
        QTest::newRow("extra bytes after the text are left") << QByteArray::fromHex("000141ff") << true << QStringLiteral("A");
        QTest::newRow("count 0x8000 fails") << QByteArray::fromHex("8000") + QByteArray(0x8000, 'x') << false << QString();
        QTest::newRow("count beyond the bytes fails") << QByteArray::fromHex("00054142") << false << QString();
        QTest::newRow("one byte fails") << QByteArray::fromHex("00") << false << QString();
    }
    void textStream()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        TextStream t;
        QCOMPARE(t.read(u8(frame), frame.size()), ok);
        QCOMPARE(t.toString(), text);
        if (!ok)
            return;
        QByteArray out(t.size(), '\0');
        QVERIFY(!t.write(reinterpret_cast<uint8_t *>(out.data()), out.size() - 1));
        QVERIFY(t.write(reinterpret_cast<uint8_t *>(out.data()), out.size()));
        QCOMPARE(out, frame.left(t.size()));
    }

    void textStreamLargest()
    {
        const QByteArray big(32767, 'k');
        TextStream t;
        QVERIFY(t.setBytes(big));
        QCOMPARE(t.size(), 32769);
        QByteArray out(t.size(), '\0');
        QVERIFY(t.write(reinterpret_cast<uint8_t *>(out.data()), out.size()));
        QCOMPARE(out.left(2).toHex(), QByteArray("7fff"));
        TextStream back;
        QVERIFY(back.read(u8(out), out.size()));
        QCOMPARE(back.bytes(), big);
    }

    void textStreamTooLongIsNeverWritten()
    {
        TextStream t;
        QVERIFY(!t.setText(QString(32768, QLatin1Char('a'))));
        QVERIFY(!t.isValid());
        uint8_t out[8];
        QVERIFY(!t.write(out, sizeof out));
        // Back to a normal text afterwards.
        QVERIFY(t.setText(QStringLiteral("ok")));
        QVERIFY(t.write(out, sizeof out));
        QCOMPARE(bytes(out, 4).toHex(), QByteArray("00026f6b"));
    }

    void seatPosition()
    {
        SeatPosition p(3, 2);
        uint8_t b[2];
        p.writeTo(b);
        QCOMPARE(bytes(b, 2).toHex(), QByteArray("0302"));
        QCOMPARE(p.seatValue(), quint16(0x0302));
        QVERIFY(SeatPosition(2, 9) < p);
        QVERIFY(p < SeatPosition(3, 3));
        QVERIFY(!(p < p));
        SeatPosition q;
        q.setSeatValue(0xFFFF);
        QCOMPARE(q, SeatPosition(255, 255));
        q.readFrom(b);
        QCOMPARE(q, p);
        QVERIFY(q != SeatPosition(2, 3));
    }
};

QTEST_APPLESS_MAIN(tst_WireRecords)
#include "tst_WireRecords.moc"
