#include "net/wire/SeatComData.h"

#include <QtTest>

// The seat chart a seat downloads: literal bytes both ways, and what a damaged chart gives.
class tst_SeatComData : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void gridOutsideOneToTenIsRefused_data();
    void gridOutsideOneToTenIsRefused();
    void seatOutsideGridIsSkipped();
    void seatBoundsOnNonSquareGrid_data();
    void seatBoundsOnNonSquareGrid();
    void readStopsAtFirstBrokenSeat();
    void oversizedChartGivesNothing();
};

namespace {

QByteArray write(const SeatComData &chart)
{
    return chart.toByteArray();
}

} // namespace

void tst_SeatComData::layout_data()
{
    QTest::addColumn<QString>("teamName");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<int>("seatCount");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("2x3, one seat, CJK user")
        << "T" << QString::fromUtf8("\xe5\xbc\xa0") << 1
        << QByteArray("00000002" "00000003" "0001" "54" "0001" "00000001" "00000002" "0002" "416c" "0003" "e5bca0");
    QTest::newRow("empty texts, no seats: 14 bytes")
        << "" << "" << 0 << QByteArray("00000002" "00000003" "0000" "0000" "0000");
}

void tst_SeatComData::layout()
{
    QFETCH(QString, teamName);
    QFETCH(QString, userName);
    QFETCH(int, seatCount);
    QFETCH(QByteArray, hex);
    SeatComData chart;
    chart.rowCount = 2;
    chart.columnCount = 3;
    chart.teamName.setText(teamName);
    chart.userName.setText(userName);
    if (seatCount)
        chart.seats.append(SeatData(1, 2, QStringLiteral("Al")));

    const QByteArray blob = write(chart);
    QCOMPARE(blob.toHex(), hex);
    QCOMPARE(chart.size(), blob.size());
    SeatComData back;
    QVERIFY(back.fromByteArray(blob));
    QCOMPARE(back.rowCount, 2u);
    QCOMPARE(back.columnCount, 3u);
    QCOMPARE(back.teamName.toString(), teamName);
    QCOMPARE(back.userName.toString(), userName);
    QCOMPARE(back.seats.size(), seatCount);
    if (seatCount) {
        QCOMPARE(back.seats[0].row, 1u);
        QCOMPARE(back.seats[0].column, 2u);
        QCOMPARE(back.seats[0].name.toString(), QStringLiteral("Al"));
    }
}

void tst_SeatComData::gridOutsideOneToTenIsRefused_data()
{
    QTest::addColumn<quint32>("rows");
    QTest::addColumn<quint32>("columns");
    QTest::newRow("0 rows") << 0u << 3u;
    QTest::newRow("11 rows") << 11u << 3u;
    QTest::newRow("11 columns") << 3u << 11u;
    QTest::newRow("huge columns") << 3u << 0x80000001u;
}

void tst_SeatComData::gridOutsideOneToTenIsRefused()
{
    QFETCH(quint32, rows);
    QFETCH(quint32, columns);
    SeatComData chart;
    chart.rowCount = rows;
    chart.columnCount = columns;
    QVERIFY(write(chart).isEmpty());

    QByteArray bytes(14, '\0');
    bytes[3] = char(rows & 0xFF);
    bytes[0] = char(rows >> 24);
    bytes[7] = char(columns & 0xFF);
    bytes[4] = char(columns >> 24);
    SeatComData back;
    QVERIFY(!back.fromByteArray(bytes));
    QVERIFY(back.seats.isEmpty());
}

void tst_SeatComData::seatOutsideGridIsSkipped()
{
    SeatComData chart;
    chart.rowCount = 2;
    chart.columnCount = 2;
    chart.seats = {SeatData(1, 1, "a"), SeatData(3, 1, "b"), SeatData(2, 2, "c"), SeatData(0, 1, "d")};
    QCOMPARE(write(chart).toHex(),
             QByteArray("00000002" "00000002" "0000" "0002" "00000001" "00000001" "0001" "61"
                        "00000002" "00000002" "0001" "63" "0000"));

    const QByteArray wire = QByteArray::fromHex("00000002" "00000002" "0000" "0002"
                                                "00000005" "00000001" "0001" "78"
                                                "00000002" "00000001" "0001" "79" "0000");
    SeatComData back;
    QVERIFY(back.fromByteArray(wire));
    QCOMPARE(back.seats.size(), 1);
    QCOMPARE(back.seats[0].row, 2u);
    QCOMPARE(back.seats[0].name.toString(), QStringLiteral("y"));
}

void tst_SeatComData::seatBoundsOnNonSquareGrid_data()
{
    QTest::addColumn<quint32>("rows");
    QTest::addColumn<quint32>("columns");
    QTest::addColumn<quint32>("row");
    QTest::addColumn<quint32>("column");
    QTest::addColumn<bool>("kept");
    QTest::newRow("2x3: (1,3) last column") << 2u << 3u << 1u << 3u << true;
    QTest::newRow("2x3: (2,3) far corner") << 2u << 3u << 2u << 3u << true;
    QTest::newRow("2x3: (1,4) past the columns") << 2u << 3u << 1u << 4u << false;
    QTest::newRow("2x3: (3,1) past the rows") << 2u << 3u << 3u << 1u << false;
    QTest::newRow("2x3: (3,2) past the rows, inside the column count") << 2u << 3u << 3u << 2u << false;
    QTest::newRow("3x2: (3,1) last row") << 3u << 2u << 3u << 1u << true;
    QTest::newRow("3x2: (3,2) far corner") << 3u << 2u << 3u << 2u << true;
    QTest::newRow("3x2: (1,3) past the columns, inside the row count") << 3u << 2u << 1u << 3u << false;
    QTest::newRow("3x2: (4,1) past the rows") << 3u << 2u << 4u << 1u << false;
}

// A seat's row is bounded by the row count and its column by the column count, on writing and
// on reading alike.
void tst_SeatComData::seatBoundsOnNonSquareGrid()
{
    QFETCH(quint32, rows);
    QFETCH(quint32, columns);
    QFETCH(quint32, row);
    QFETCH(quint32, column);
    QFETCH(bool, kept);
    SeatComData chart;
    chart.rowCount = rows;
    chart.columnCount = columns;
    chart.seats = {SeatData(row, column, "x")};
    QCOMPARE(chart.seatFits(chart.seats[0]), kept);
    const QByteArray written = write(chart);
    QCOMPARE(written.mid(10, 2).toHex(), QByteArray(kept ? "0001" : "0000"));

    const QByteArray wire = QByteArray::fromHex(QByteArray::number(rows, 16).rightJustified(8, '0')
                                                + QByteArray::number(columns, 16).rightJustified(8, '0') + "0000" "0001"
                                                + QByteArray::number(row, 16).rightJustified(8, '0')
                                                + QByteArray::number(column, 16).rightJustified(8, '0') + "0001" "78" "0000");
    SeatComData back;
    QVERIFY(back.fromByteArray(wire));
    QCOMPARE(back.seats.size(), kept ? 1 : 0);
}

void tst_SeatComData::readStopsAtFirstBrokenSeat()
{
    // Two seats announced, the second cut after six bytes: the first stays, the second and the
    // user name are gone.
    const QByteArray cut = QByteArray::fromHex("00000002" "00000002" "0001" "54" "0002"
                                               "00000001" "00000001" "0001" "61" "000000020000");
    SeatComData back;
    back.userName.setText(QStringLiteral("stale"));
    QVERIFY(back.fromByteArray(cut));
    QCOMPARE(back.teamName.toString(), QStringLiteral("T"));
    QCOMPARE(back.seats.size(), 1);
    QCOMPARE(back.userName.toString(), QString());
    QVERIFY(!back.fromByteArray(cut.left(11)));
    // A count of 0x8000 or more reads as no seats.
    QVERIFY(back.fromByteArray(QByteArray::fromHex("00000001" "00000001" "0000" "8001" "00000001" "00000001" "0000")));
    QVERIFY(back.seats.isEmpty());
}

void tst_SeatComData::oversizedChartGivesNothing()
{
    SeatComData chart;
    chart.rowCount = 1;
    chart.columnCount = 1;
    chart.teamName.setText(QString(20000, QLatin1Char('t')));
    chart.userName.setText(QString(20000, QLatin1Char('u')));
    QVERIFY(write(chart).isEmpty());
}

QTEST_GUILESS_MAIN(tst_SeatComData)
#include "tst_SeatComData.moc"
