#include "net/boxes/ContextChannel.h"

#include <QtTest>

namespace {
const DistributeReportCommand &report(quint32 number, quint32 fileId, quint32 first,
                                      quint16 count, const QByteArray &bitmap)
{
    static DistributeReportCommand r;
    r.head.type = WireConst::DistributeReport;
    r.head.number = number;
    r.fileId = fileId;
    r.firstPiece = first;
    r.pieceCount = count;
    r.bitmap.setBytes(bitmap);
    return r;
}

QList<QPair<int, int>> drainFile(ContextChannel &c, quint32 fileId)
{
    QList<QPair<int, int>> out;
    std::pair<qint32, qint32> p;
    while (c.takeFileReport(fileId, p))
        out.append({p.first, p.second});
    return out;
}

QList<QPair<int, int>> drainSeat(ContextChannel &c)
{
    QList<QPair<int, int>> out;
    std::pair<qint32, qint32> p;
    while (c.takeReport(p))
        out.append({p.first, p.second});
    return out;
}
} // namespace

class tst_ContextChannel : public QObject
{
    Q_OBJECT

private slots:
    // A run of pieces 1 to 1000 is already held (it continues the empty run, which starts at
    // 0); the second report follows.
    void recordReport_data()
    {
        QTest::addColumn<quint32>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("bitmap");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("heldAfter");
        QTest::addColumn<int>("runFirst");
        QTest::addColumn<int>("runLast");
        QTest::addColumn<QByteArray>("heldBits");  // the seat's piece bitmap from `first`'s byte on

        QTest::newRow("1001-1016, 3 bits, continues the run")
            << 1001u << 16 << QByteArray::fromHex("a100") << true << 1003 << 0 << 1016 << QByteArray("a100");
        QTest::newRow("1001-1016, no bitmap: the whole range held")
            << 1001u << 16 << QByteArray() << true << 1016 << 0 << 1016 << QByteArray("0000");
        QTest::newRow("2001-2010, 2 bits, a new run")
            << 2001u << 10 << QByteArray::fromHex("0140") << true << 2 << 2001 << 2010 << QByteArray("0140");
        QTest::newRow("bits beyond the count are not counted")
            << 1001u << 4 << QByteArray::fromHex("ff") << true << 1004 << 0 << 1004 << QByteArray("f000");
        QTest::newRow("1005-1008 from a start inside a byte")
            << 1005u << 4 << QByteArray::fromHex("f0") << true << 4 << 1005 << 1008 << QByteArray("0f00");
        QTest::newRow("bitmap shorter than the count needs: refused")
            << 1001u << 16 << QByteArray::fromHex("ff") << false << 1000 << 0 << 1000 << QByteArray("0000");
        QTest::newRow("range beyond the file: refused")
            << 4990u << 20 << QByteArray() << false << 1000 << 0 << 1000 << QByteArray("0000");
        QTest::newRow("more pieces than one report may carry: refused")
            << 1001u << 1001 << QByteArray() << false << 1000 << 0 << 1000 << QByteArray("0000");
    }

    void recordReport()
    {
        QFETCH(quint32, first);
        QFETCH(int, count);
        QFETCH(QByteArray, bitmap);
        QFETCH(bool, accepted);
        QFETCH(int, heldAfter);
        QFETCH(int, runFirst);
        QFETCH(int, runLast);
        QFETCH(QByteArray, heldBits);

        ContextChannel c;
        c.beginDistribute(3, {{7u, 5000}});
        QVERIFY(c.recordReport(report(3, 7, 1, 1000, QByteArray())));
        QCOMPARE(c.recordReport(report(3, 7, first, quint16(count), bitmap)), accepted);
        QCOMPARE(c.fileCount(7), heldAfter);
        int f = 0, l = 0;
        QVERIFY(c.fileRun(7, f, l));
        QCOMPARE(f, runFirst);
        QCOMPARE(l, runLast);
        // What the coordinator reads of it: the pieces the bitmap named, nothing for the report
        // without one (it says only that the seat cannot store the file).
        const QByteArray held = c.fileHeld(7);
        QCOMPARE(held.size(), 625);
        QCOMPARE(held.mid(int(first - 1) / 8, 2).toHex(), heldBits);
        QByteArray rest = held;
        rest.remove(int(first - 1) / 8, 2);
        QCOMPARE(rest.count('\0'), rest.size());  // and nothing else
    }

    void reportOfAnotherRoundOrFileIsIgnored()
    {
        ContextChannel c;
        QVERIFY(!c.recordReport(report(3, 7, 1, 8, QByteArray::fromHex("ff"))));
        c.beginDistribute(3, {{7u, 100}});
        QVERIFY(!c.recordReport(report(4, 7, 1, 8, QByteArray::fromHex("ff"))));
        QVERIFY(!c.recordReport(report(3, 8, 1, 8, QByteArray::fromHex("ff"))));
        QVERIFY(c.recordReport(report(3, 7, 1, 8, QByteArray::fromHex("f0"))));
        QCOMPARE(drainFile(c, 7), (QList<QPair<int, int>>{{4, 0}}));
    }

    void progressAndLinkMarkers()
    {
        ContextChannel c;
        c.beginDistribute(3, {{7u, 100}, {8u, 50}});
        c.open(11);
        QCOMPARE(c.channelId(), 11);
        QCOMPARE(drainFile(c, 7), (QList<QPair<int, int>>{{-256, -1}}));

        DistributeProgressCommand p;
        p.head.number = 3;
        p.fileId = 8;
        p.progress = 20;
        c.recordProgress(p);
        p.state = 2;
        c.recordProgress(p);
        QCOMPARE(c.fileReportMark(8), 0);
        p.state = 0;
        p.progress = 50;
        c.recordProgress(p);
        QCOMPARE(c.fileReportMark(8), 50);
        QCOMPARE(drainFile(c, 8), (QList<QPair<int, int>>{{-256, -1}, {20, 0}, {-2, -1}, {50, 0}}));

        c.recordFiles(3, {5u, 0u});
        c.recordFiles(3, {});
        c.recordFiles(4, {9u});
        c.close();
        QCOMPARE(c.channelId(), 0);
        QCOMPARE(drainSeat(c),
                 (QList<QPair<int, int>>{{8, 0}, {-5, -1}, {0, 0}, {0, 0}, {0, 0}}));

        c.endDistribute();
        c.close();
        QVERIFY(drainSeat(c).isEmpty());
    }

    void rtpExchangeQueuesReportsAndTheLinkEnd()
    {
        ContextChannel c;
        auto *early = new RtpReportCommand;
        early->head.number = 4;
        QVERIFY(!c.postRtpReport(early));

        c.beginRtpExchange(4);
        auto *mine = new RtpReportCommand;
        mine->head.number = 4;
        auto *other = new RtpReportCommand;
        other->head.number = 5;
        QVERIFY(c.postRtpReport(mine));
        QVERIFY(!c.postRtpReport(other));
        c.close();

        bool ok = false;
        RtpReportCommand *got = c.takeRtpPeer(&ok);
        QVERIFY(ok);
        QCOMPARE(got, mine);
        delete got;
        QVERIFY(!c.takeRtpPeer(&ok));
        QVERIFY(ok);
        QVERIFY(!c.takeRtpPeer(&ok));
        QVERIFY(!ok);

        auto *left = new RtpReportCommand;
        left->head.number = 4;
        QVERIFY(c.postRtpReport(left));
        c.rtpStatistics().expected = 10;
        c.endRtpExchange();
        QCOMPARE(c.rtpStatistics().expected, qint64(0));
        QVERIFY(!c.takeRtpPeer(&ok));
        QVERIFY(!ok);
    }
};

QTEST_APPLESS_MAIN(tst_ContextChannel)
#include "tst_ContextChannel.moc"
