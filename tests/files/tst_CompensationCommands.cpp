#include "files/compensation/CompensationCommand.h"
#include "files/compensation/CompensationDataCommand.h"
#include "files/compensation/CompensationFragmentCommand.h"
#include "files/compensation/CompensationSeriesCommand.h"
#include "files/compensation/CompensationVerifyCommand.h"
#include "net/wire/TransVerify.h"

#include <QtTest>

namespace {

QByteArray bytesOf(const CompensationCommand &c)
{
    return QByteArray(reinterpret_cast<const char *>(c.buffer.data), c.buffer.length);
}

std::unique_ptr<CompensationCommand> parse(const QByteArray &frame)
{
    return CompensationCommand::fromFrame(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size());
}

QString rangesText(const QVector<FilePieceRange> &ranges)
{
    QStringList parts;
    for (const FilePieceRange &r : ranges)
        parts << (r.isSingle() ? QString::number(r.first) : QStringLiteral("%1-%2").arg(r.first).arg(r.last));
    return parts.join(QLatin1Char(' '));
}

QVector<quint32> piecesOf(const QString &text)
{
    QVector<quint32> pieces;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('-'));
        const quint32 first = ends[0].toUInt();
        const quint32 last = ends.value(1, ends[0]).toUInt();
        for (quint32 p = first; p <= last; ++p)
            pieces << p;
    }
    return pieces;
}

} // namespace

class tst_CompensationCommands : public QObject
{
    Q_OBJECT

private slots:
    void fixedCommandBytes_data();
    void fixedCommandBytes();
    void fragmentEncoding_data();
    void fragmentEncoding();
    void fragmentRefusesRunsOutOfOrder();
    void fragmentMergeTakesSmallestFirst();
    void dataCommandOfLastPiece();
    void verifyTag();
    void badFramesRefused_data();
    void badFramesRefused();
};

void tst_CompensationCommands::fixedCommandBytes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("hex");

    QTest::newRow("keep-alive -> 00 00") << 0 << QByteArray("0000");
    QTest::newRow("connected id 0x2a") << 2 << QByteArray("10012a");
    QTest::newRow("end of request 0xff") << 5 << QByteArray("2801ff");
    QTest::newRow("series id 7 file 0x01020304 pieces 5..600") << 3 << QByteArray("180d07" "01020304" "00000005" "00000258");
}

void tst_CompensationCommands::fixedCommandBytes()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, hex);

    std::unique_ptr<CompensationCommand> command;
    if (kind == 3)
        command = std::make_unique<CompensationSeriesCommand>(7, 0x01020304, 5, 600);
    else
        command = std::make_unique<CompensationCommand>(quint8(kind), kind == 2 ? 0x2a : kind == 5 ? 0xff : 0);
    QVERIFY(command->write());
    QCOMPARE(bytesOf(*command).toHex(), hex);

    auto back = parse(QByteArray::fromHex(hex));
    QVERIFY(back);
    QCOMPARE(int(back->type()), kind);
    QCOMPARE(back->id, command->id);
    if (kind == 3) {
        auto *series = static_cast<CompensationSeriesCommand *>(back.get());
        QCOMPARE(series->identity, 0x01020304u);
        QCOMPARE(series->first, 5u);
        QCOMPARE(series->last, 600u);
    }
    QCOMPARE(CompensationCommand::isKeepAlive(reinterpret_cast<const uint8_t *>(QByteArray::fromHex(hex).constData()), hex.size() / 2),
             kind == 0);
}

void tst_CompensationCommands::fragmentEncoding_data()
{
    QTest::addColumn<QString>("pieces");
    QTest::addColumn<QByteArray>("listsHex"); // base, then the three lists as written
    QTest::addColumn<int>("frameSize");

    QTest::newRow("single base piece -> offset 1, two empty lists")
        << "40" << QByteArray("00000028" "0001" "0001" "0000" "0000") << 19;
    QTest::newRow("run of 255 -> point set")
        << "10-264" << QByteArray("0000000a" "0000" "0001" "0001ff" "0000") << 20;
    QTest::newRow("run of 256 -> section")
        << "10-265" << QByteArray("0000000a" "0000" "0000" "0001" "00010100") << 21;
    QTest::newRow("mixed: single, set, section, single")
        << "3 5-6 10-1000 2000" << QByteArray("00000003" "0002" "0001" "07ce" "0001" "000302" "0001" "000803e6") << 28;
    QTest::newRow("nothing -> base 0, empty lists")
        << "" << QByteArray("00000000" "0000" "0000" "0000") << 17;
    QTest::newRow("last piece one request can name is base + 65534")
        << "1 65535" << QByteArray("00000001" "0002" "0001" "ffff" "0000" "0000") << 21;
}

void tst_CompensationCommands::fragmentEncoding()
{
    QFETCH(QString, pieces);
    QFETCH(QByteArray, listsHex);
    QFETCH(int, frameSize);

    CompensationFragmentCommand request(9, 0xAABBCCDD);
    QVERIFY(request.setPieces(piecesOf(pieces)));
    QCOMPARE(request.encodedSize(), frameSize);
    QVERIFY(request.write());
    const QByteArray frame = bytesOf(request);
    QCOMPARE(frame.size(), frameSize);
    // Head: type 4, length = size - 2.
    QCOMPARE(uchar(frame[0]), uchar((4 << 3) | ((frameSize - 2) >> 8)));
    QCOMPARE(uchar(frame[1]), uchar(frameSize - 2));
    QCOMPARE(frame.mid(2, 5).toHex(), QByteArray("09aabbccdd"));
    QCOMPARE(frame.mid(7).toHex(), listsHex);

    // Round trip: the receiver rebuilds exactly the runs, in ascending order.
    auto back = parse(frame);
    QVERIFY(back);
    auto *fragment = static_cast<CompensationFragmentCommand *>(back.get());
    QCOMPARE(fragment->identity, 0xAABBCCDDu);
    QCOMPARE(fragment->id, quint8(9));
    QCOMPARE(rangesText(fragment->ranges()), pieces);
}

void tst_CompensationCommands::fragmentRefusesRunsOutOfOrder()
{
    CompensationFragmentCommand request(1, 1);
    QVERIFY(request.addRun(100, 110));
    QVERIFY(!request.addRun(105, 120)); // overlaps
    QVERIFY(!request.addRun(50, 60));   // goes back
    QVERIFY(!request.addRun(130, 120)); // reversed
    QVERIFY(!request.addRun(200, 100 + 65535)); // one past the last offset
    QVERIFY(request.addRun(200, 100 + 65534));
    QCOMPARE(rangesText(request.ranges()), QStringLiteral("100-110 200-65634"));
    QVERIFY(!request.setPieces({5, 5}));
    QVERIFY(!request.addRun(0, 3)); // piece 0 is no piece
}

void tst_CompensationCommands::fragmentMergeTakesSmallestFirst()
{
    // Lists filled by hand in an order no sender makes, with offsets 0 and counts 0: the merge
    // still goes by first piece, and pieces below 1 come out as 0 for the server to drop.
    CompensationFragmentCommand request;
    request.base = 1;
    request.singles = {0, 300};
    request.pointSets = {FilePointSetData(2, 3), FilePointSetData(500, 0)};
    request.sections = {FileSectionData(10, 9)};
    QCOMPARE(rangesText(request.ranges()), QStringLiteral("0 2-4 10-9 300 500-499"));
}

void tst_CompensationCommands::dataCommandOfLastPiece()
{
    // The last piece of a 2600-byte file is piece 3 with 40 bytes: 47-byte frame, length 45.
    CompensationDataCommand data(true, 0x11, 3, 40);
    QVERIFY(data.isValid());
    for (int i = 0; i < 40; ++i)
        data.payload()[i] = uint8_t(i);
    const QByteArray frame = bytesOf(data);
    QCOMPARE(frame.size(), 47);
    QCOMPARE(frame.left(7).toHex(), QByteArray("382d" "11" "00000003"));

    auto back = parse(frame);
    QVERIFY(back);
    auto *read = static_cast<CompensationDataCommand *>(back.get());
    QVERIFY(read->isLast());
    QCOMPARE(read->piece, 3u);
    QCOMPARE(read->dataLength, 40);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(read->payload()), 40), frame.mid(7));

    CompensationDataCommand full(false, 1, 1, 1280);
    QVERIFY(full.isValid());
    QCOMPARE(full.buffer.length, 1287);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(full.buffer.data), 2).toHex(), QByteArray("3505"));
    QVERIFY(!CompensationDataCommand(false, 1, 1, 1281).isValid());
}

void tst_CompensationCommands::verifyTag()
{
    const TransVerify key(QByteArray("shared link key"));
    const TransVerify other(QByteArray("another key"));
    CompensationVerifyCommand verify;
    verify.sign(200, key);
    QVERIFY(verify.write());
    QCOMPARE(verify.buffer.length, 51);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(verify.buffer.data), 3).toHex(), QByteArray("0831c8"));

    auto back = parse(bytesOf(verify));
    QVERIFY(back);
    auto *read = static_cast<CompensationVerifyCommand *>(back.get());
    QCOMPARE(read->id, quint8(200));
    QVERIFY(read->verify(key));
    QVERIFY(!read->verify(other));
    read->tag[31] ^= 1;
    QVERIFY(!read->verify(key));

    // Every verify carries a fresh challenge.
    CompensationVerifyCommand second;
    second.sign(200, key);
    QVERIFY(second.challenge != verify.challenge);
}

void tst_CompensationCommands::badFramesRefused_data()
{
    QTest::addColumn<QByteArray>("hex");

    QTest::newRow("one byte") << QByteArray("10");
    QTest::newRow("keep-alive with a body") << QByteArray("000100");
    QTest::newRow("connected without id") << QByteArray("1000");
    QTest::newRow("end with an extra byte") << QByteArray("28020102");
    QTest::newRow("head length longer than the frame") << QByteArray("10052a");
    QTest::newRow("series one byte short") << QByteArray("180c07" "01020304" "00000005" "000002");
    QTest::newRow("series one byte long") << QByteArray("180e07" "01020304" "00000005" "00000258" "00");
    QTest::newRow("verify short") << QByteArray("083001") + QByteArray(47 * 2, '0');
    QTest::newRow("fragment count beyond the frame") << QByteArray("2011" "01" "00000001" "00000001" "0005" "0001" "0000" "0000");
    QTest::newRow("fragment missing the section count") << QByteArray("200f" "01" "00000001" "00000001" "0000" "0000");
    QTest::newRow("fragment with trailing bytes") << QByteArray("2013" "01" "00000001" "00000001" "0000" "0000" "0000" "ffff");
    QTest::newRow("data without bytes") << QByteArray("3005" "01" "00000001");
    QTest::newRow("data 1281 bytes") << QByteArray("3506" "01" "00000001") + QByteArray(1281 * 2, 'a');
    QTest::newRow("unknown type 8") << QByteArray("400101");
    QTest::newRow("unknown type 31") << QByteArray("f80101");
}

void tst_CompensationCommands::badFramesRefused()
{
    QFETCH(QByteArray, hex);
    QVERIFY(!parse(QByteArray::fromHex(hex)));
}

QTEST_GUILESS_MAIN(tst_CompensationCommands)
#include "tst_CompensationCommands.moc"
