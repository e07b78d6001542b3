#include "history/SeatChartBlob.h"

#include <QtTest>

class tst_SeatChartBlob : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void truncatedBlobFails();
    void oversizedChartGivesNothing();
};

void tst_SeatChartBlob::layout_data()
{
    QTest::addColumn<QString>("teamName");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<int>("seatCount");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("2x3, one seat, CJK user")
        << "T" << QString::fromUtf8("\xe5\xbc\xa0") << 1
        << QByteArray("00000002" "00000003" "0001" "54" "0001" "00000001" "00000002" "0002" "416c" "0003" "e5bca0");
    QTest::newRow("empty texts, no seats")
        << "" << "" << 0 << QByteArray("00000002" "00000003" "0000" "0000" "0000");
}

void tst_SeatChartBlob::layout()
{
    QFETCH(QString, teamName);
    QFETCH(QString, userName);
    QFETCH(int, seatCount);
    QFETCH(QByteArray, hex);
    SeatChart chart;
    chart.rowCount = 2;
    chart.columnCount = 3;
    chart.teamName = teamName;
    chart.userName = userName;
    if (seatCount)
        chart.seats.append({1, 2, QStringLiteral("Al")});

    const QByteArray blob = SeatChartBlob::encode(chart);
    QCOMPARE(blob.toHex(), hex);
    SeatChart back;
    QVERIFY(SeatChartBlob::decode(blob, &back));
    QCOMPARE(back.rowCount, chart.rowCount);
    QCOMPARE(back.columnCount, chart.columnCount);
    QCOMPARE(back.teamName, teamName);
    QCOMPARE(back.userName, userName);
    QCOMPARE(back.seats.size(), seatCount);
    if (seatCount) {
        QCOMPARE(back.seats[0].row, 1u);
        QCOMPARE(back.seats[0].column, 2u);
        QCOMPARE(back.seats[0].name, QStringLiteral("Al"));
    }
}

void tst_SeatChartBlob::truncatedBlobFails()
{
    SeatChart chart;
    chart.teamName = QStringLiteral("Team");
    chart.userName = QStringLiteral("User");
    chart.seats.append({1, 1, QStringLiteral("A")});
    chart.seats.append({1, 2, QStringLiteral("B")});
    const QByteArray blob = SeatChartBlob::encode(chart);
    for (int length = 0; length < blob.size(); ++length) {
        SeatChart back;
        QVERIFY2(!SeatChartBlob::decode(blob.left(length), &back), qPrintable(QString::number(length)));
    }
    // A text count of 0x8000 or more is refused even when enough bytes follow.
    QByteArray huge = QByteArray::fromHex("00000001" "00000001" "8000");
    huge.append(QByteArray(0x8000, 'x'));
    SeatChart back;
    QVERIFY(!SeatChartBlob::decode(huge, &back));
}

void tst_SeatChartBlob::oversizedChartGivesNothing()
{
    SeatChart chart;
    for (int i = 0; i < 100; ++i)
        chart.seats.append({1, 1, QString(400, QLatin1Char('n'))});
    QVERIFY(SeatChartBlob::encode(chart).isEmpty());
    chart.seats.clear();
    chart.teamName = QString(SeatChartBlob::maxBlockLength, QLatin1Char('t'));
    QVERIFY(SeatChartBlob::encode(chart).isEmpty());
}

QTEST_GUILESS_MAIN(tst_SeatChartBlob)
#include "tst_SeatChartBlob.moc"
