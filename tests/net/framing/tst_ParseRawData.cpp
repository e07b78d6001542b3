#include "WireBytes.h"
#include "net/framing/ParseBuffer.h"
#include "net/framing/ParseRawData.h"
#include "net/wire/TypeHeadData.h"
#include "net/wire/WireConst.h"

#include <QtTest>

namespace {
QByteArray rawFrame(int type, int bodyLength)
{
    QByteArray f(2, '\0');
    TypeHeadData h;
    h.type = quint8(type);
    h.length = quint16(bodyLength);
    h.write(reinterpret_cast<uint8_t *>(f.data()), 2);
    for (int i = 0; i < bodyLength; ++i)
        f.append(char(i * 13 + type));
    return f;
}

struct Receiver
{
    explicit Receiver(int limit = WireConst::TypeHeadFrameLimit) : cursor(limit, WireConst::ParseCarryInitial) {}
    ParseRawData framer;
    ParseBuffer cursor;
    QList<QByteArray> frames;
    bool broken = false;

    void read(const QByteArray &bytes)
    {
        broken = !framer.feed(cursor, u8(bytes), bytes.size(), [this](const uint8_t *f, int n) {
            frames.append(QByteArray(reinterpret_cast<const char *>(f), n));
        }) || broken;
    }
};
} // namespace

class tst_ParseRawData : public QObject
{
    Q_OBJECT

private slots:
    void readSizes_data()
    {
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("one byte per read") << 1;
        QTest::newRow("three bytes per read") << 3;
        QTest::newRow("all in one read") << 100000;
    }
    void readSizes()
    {
        QFETCH(int, pieceSize);
        const QList<QByteArray> sent{rawFrame(4, 0), rawFrame(31, 2047), rawFrame(6, 1), rawFrame(1, 300)};
        QByteArray stream;
        for (const QByteArray &f : sent)
            stream += f;
        Receiver r;
        for (int i = 0; i < stream.size(); i += pieceSize)
            r.read(stream.mid(i, pieceSize));
        QVERIFY(!r.broken);
        QCOMPARE(r.frames, sent);
        QCOMPARE(r.cursor.carryLength, 0);
    }

    void largestBodyTakenWhole()
    {
        const QByteArray f = rawFrame(31, 2047);
        QCOMPARE(f.left(2).toHex(), QByteArray("ffff"));
        ParseRawData framer;
        ParseBuffer cursor(WireConst::TypeHeadFrameLimit, WireConst::ParseCarryInitial);
        cursor.setInput(u8(f), f.size());
        QCOMPARE(framer.probe(cursor), 2049);
        QByteArray out(2049, '\0');
        int length = 2049;
        QVERIFY(framer.take(cursor, reinterpret_cast<uint8_t *>(out.data()), length));
        QCOMPARE(length, 2049);
        QCOMPARE(out, f);
        QCOMPARE(cursor.position, 2049);
    }

    void twoWholeAndOneByte()
    {
        const QByteArray a = rawFrame(2, 5), b = rawFrame(3, 0), c = rawFrame(4, 9);
        Receiver r;
        r.read(a + b + c.left(1));
        QCOMPARE(r.frames, (QList<QByteArray>{a, b}));
        QCOMPARE(r.cursor.carryLength, 1);
        r.read(c.mid(1));
        QCOMPARE(r.frames, (QList<QByteArray>{a, b, c}));
    }

    // The 11-bit length cannot pass the link's 4096 limit; a smaller limit shows the edge.
    void limitEdge_data()
    {
        QTest::addColumn<int>("body");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("body = limit - 2 accepted") << 998 << true;
        QTest::newRow("body = limit - 1 refused") << 999 << false;
    }
    void limitEdge()
    {
        QFETCH(int, body);
        QFETCH(bool, accepted);
        Receiver r(1000);
        const QByteArray frame = rawFrame(5, body);
        r.read(frame);
        QCOMPARE(!r.broken, accepted);
        QCOMPARE(r.frames.size(), accepted ? 1 : 0);

        // Both steps of the framer hold the limit: probe, and take with a block big enough for
        // the frame, so that only the limit can refuse it.
        ParseRawData framer;
        ParseBuffer cursor(1000, WireConst::ParseCarryInitial);
        cursor.setInput(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size());
        QCOMPARE(framer.probe(cursor), accepted ? frame.size() : -1);
        QByteArray out(frame.size(), '\0');
        int length = out.size();
        QCOMPARE(framer.take(cursor, reinterpret_cast<uint8_t *>(out.data()), length), accepted);
        QCOMPARE(length, accepted ? frame.size() : -1);
    }
};

QTEST_APPLESS_MAIN(tst_ParseRawData)
#include "tst_ParseRawData.moc"
