#include "WireBytes.h"
#include "net/framing/ParseBuffer.h"
#include "net/framing/ParseUshort.h"
#include "net/wire/WireConst.h"

#include <QtTest>

#include <set>

namespace {
QByteArray frame(const QByteArray &payload)
{
    QByteArray f;
    f.append(char(payload.size() >> 8)).append(char(payload.size() & 0xFF));
    return f + payload;
}

QByteArray payload(quint32 code, int bodyBytes)
{
    QByteArray p(8, '\0');
    p[3] = char(code);
    for (int i = 0; i < bodyBytes; ++i)
        p.append(char(i * 7 + 1));
    return p;
}

// Feeds the stream in the given read sizes; collects every frame handed out.
struct UshortReceiver
{
    ParseUshort framer;
    ParseBuffer cursor{WireConst::ControlFrameLimit, WireConst::ParseCarryInitial};
    QList<QByteArray> frames;
    std::set<int> carryStates;
    bool broken = false;

    void read(const QByteArray &bytes)
    {
        const bool ok = framer.feed(cursor, u8(bytes), bytes.size(), [this](const uint8_t *f, int n) {
            frames.append(QByteArray(reinterpret_cast<const char *>(f), n));
        });
        broken = broken || !ok;
        carryStates.insert(cursor.carryLength);
    }
    void readInPieces(const QByteArray &stream, int pieceSize)
    {
        for (int i = 0; i < stream.size(); i += pieceSize)
            read(stream.mid(i, pieceSize));
    }
};
} // namespace

class tst_ParseUshort : public QObject
{
    Q_OBJECT

private slots:
    void oneBytePerRead()
    {
        const QByteArray a = payload(31, 0);
        const QByteArray b = payload(94, 300);
        UshortReceiver r;
        r.readInPieces(frame(a) + frame(b), 1);
        QVERIFY(!r.broken);
        QCOMPARE(r.frames, (QList<QByteArray>{a, b}));
        // The split frame went through the carry states 1, 2 and more than 2.
        QVERIFY(r.carryStates.count(1));
        QVERIFY(r.carryStates.count(2));
        QVERIFY(r.carryStates.count(3));
        QCOMPARE(r.cursor.carryLength, 0);
    }

    void severalFramesPerRead()
    {
        const QByteArray a = payload(31, 4);
        const QByteArray b = payload(33, 20);
        const QByteArray c = payload(41, 1);
        UshortReceiver r;
        r.read(frame(a) + frame(b) + frame(c).left(1));
        QCOMPARE(r.frames, (QList<QByteArray>{a, b}));
        QCOMPARE(r.cursor.carryLength, 1);
        r.read(frame(c).mid(1));
        QCOMPARE(r.frames, (QList<QByteArray>{a, b, c}));
        QCOMPARE(r.cursor.carryLength, 0);
    }

    void splitAtEveryPosition()
    {
        const QByteArray a = payload(54, 30);
        const QByteArray b = payload(94, 3);
        const QByteArray stream = frame(a) + frame(b);
        for (int cut = 0; cut <= stream.size(); ++cut) {
            UshortReceiver r;
            r.read(stream.left(cut));
            r.read(stream.mid(cut));
            QCOMPARE(r.frames, (QList<QByteArray>{a, b}));
            QCOMPARE(r.cursor.carryLength, 0);
        }
    }

    void zeroPrefixIsConsumed()
    {
        ParseUshort framer;
        ParseBuffer cursor(WireConst::ControlFrameLimit, WireConst::ParseCarryInitial);
        const QByteArray stream = QByteArray::fromHex("0000") + frame(payload(31, 0));
        cursor.setInput(u8(stream), stream.size());
        QCOMPARE(framer.probe(cursor), 0);
        int length = 0;
        QVERIFY(framer.take(cursor, nullptr, length));
        QCOMPARE(length, 0);
        QCOMPARE(cursor.position, 2);
        QCOMPARE(framer.probe(cursor), 8);
    }

    void limitEdge_data()
    {
        QTest::addColumn<int>("prefix");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("59997 accepted") << 59997 << true;
        QTest::newRow("59998 refused") << 59998 << false;
        QTest::newRow("65535 refused") << 65535 << false;
    }
    void limitEdge()
    {
        QFETCH(int, prefix);
        QFETCH(bool, accepted);
        QByteArray body(prefix, 'p');
        QByteArray stream;
        stream.append(char(prefix >> 8)).append(char(prefix & 0xFF));
        stream += body;
        // Whole in one read, and with the prefix split after its first byte (carry 1).
        for (int cut : {int(stream.size()), 1}) {
            UshortReceiver r;
            r.read(stream.left(cut));
            r.read(stream.mid(cut));
            QCOMPARE(!r.broken, accepted);
            QCOMPARE(r.frames.size(), accepted ? 1 : 0);
            if (accepted)
                QCOMPARE(r.frames.first().size(), prefix);
        }
        ParseUshort framer;
        ParseBuffer cursor(WireConst::ControlFrameLimit, WireConst::ParseCarryInitial);
        cursor.setInput(u8(stream), stream.size());
        QCOMPARE(framer.probe(cursor), accepted ? prefix : -1);
        if (!accepted) {
            // A block big enough for the frame, so that only the limit can refuse it.
            QByteArray out(prefix, '\0');
            int length = out.size();
            QVERIFY(!framer.take(cursor, reinterpret_cast<uint8_t *>(out.data()), length));
            QCOMPARE(length, -1);
        }
    }

    void carryGrowsOnlyAsNeeded()
    {
        const QByteArray big = payload(41, 5000);
        UshortReceiver r;
        QCOMPARE(r.cursor.carryCapacity, 2048);
        r.read(frame(big).left(3000));
        QCOMPARE(r.cursor.carryLength, 3000);
        QCOMPARE(r.cursor.carryCapacity, 3000);
        r.read(frame(big).mid(3000, 1000));
        QCOMPARE(r.cursor.carryCapacity, 4000);
        r.read(frame(big).mid(4000));
        QCOMPARE(r.frames, QList<QByteArray>{big});
        QCOMPARE(r.cursor.carryLength, 0);
    }

    void takeRefusesTooSmallBlock()
    {
        ParseUshort framer;
        ParseBuffer cursor(WireConst::ControlFrameLimit, WireConst::ParseCarryInitial);
        const QByteArray stream = frame(payload(31, 8));
        cursor.setInput(u8(stream), stream.size());
        QByteArray out(4, '\0');
        int length = 4;
        QVERIFY(!framer.take(cursor, reinterpret_cast<uint8_t *>(out.data()), length));
        QCOMPARE(length, -1);
    }

    void releaseAndReserve()
    {
        ParseBuffer cursor(WireConst::ControlFrameLimit, 16);
        const QByteArray partial = frame(payload(31, 10)).left(5);
        ParseUshort framer;
        QVERIFY(framer.feed(cursor, u8(partial), partial.size(), {}));
        QCOMPARE(cursor.carryLength, 5);
        cursor.reserveCarry(64);
        QCOMPARE(cursor.carryCapacity, 64);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(cursor.carry), 5), partial);
        cursor.release();
        QCOMPARE(cursor.carryLength, 0);
        QCOMPARE(cursor.carryCapacity, 0);
        QVERIFY(!cursor.carry);
    }
};

QTEST_APPLESS_MAIN(tst_ParseUshort)
#include "tst_ParseUshort.moc"
