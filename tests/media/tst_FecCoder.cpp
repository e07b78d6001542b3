#include "media/rtp/FecCoder.h"
#include "media/rtp/FecMatrixCache.h"
#include "media/rtp/RtpMemory.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int Region = 1024;

// k + m regions of one group, each at byte 30 of its own 16-byte aligned packet buffer.
struct Group
{
    Group(int k, int m)
        : k(k)
        , m(m)
    {
        QRandomGenerator random(k * 1000 + m);
        for (int i = 0; i < k + m; ++i) {
            buffers.push_back(RtpMemory::allocZeroed(32 + Region - 2));
            regions.push_back(reinterpret_cast<char *>(buffers.back() + 30));
            if (i < k)
                for (int b = 0; b < Region; ++b)
                    regions.back()[b] = char(random.bounded(256));
        }
    }
    ~Group()
    {
        for (unsigned char *b : buffers)
            std::free(b);
    }
    QByteArray region(int i) const { return QByteArray(regions[size_t(i)], Region); }

    int k;
    int m;
    std::vector<unsigned char *> buffers;
    std::vector<char *> regions;
};

} // namespace

class tst_FecCoder : public QObject
{
    Q_OBJECT

private slots:
    void cauchyElements();
    void rebuild_data();
    void rebuild();
    void decodingMatrixIsCachedPerPattern();
    void refusesUncodableShapes();
};

void tst_FecCoder::cauchyElements()
{
    // 1 / (i XOR (m + j)) in GF(2^16) with x^16 + x^12 + x^3 + x + 1: 1/1 = 1, 1/2 = 0x8805.
    const std::vector<int> matrix = FecCoder::cauchyMatrix(2, 1);
    QCOMPARE(int(matrix.size()), 2);
    QCOMPARE(matrix[0], 1);
    QCOMPARE(matrix[1], 0x8805);
}

void tst_FecCoder::rebuild_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("m");
    QTest::addColumn<QList<int>>("lost");
    QTest::addColumn<bool>("rebuilt");

    QTest::newRow("k1 m1 data lost") << 1 << 1 << QList<int>{0} << true;
    QTest::newRow("k10 m2 nothing lost") << 10 << 2 << QList<int>{} << true;
    QTest::newRow("k10 m2 one data") << 10 << 2 << QList<int>{3} << true;
    QTest::newRow("k10 m2 two data") << 10 << 2 << QList<int>{0, 9} << true;
    QTest::newRow("k10 m2 data and parity") << 10 << 2 << QList<int>{4, 11} << true;
    QTest::newRow("k10 m2 parity only") << 10 << 2 << QList<int>{10, 11} << true;
    QTest::newRow("k10 m2 three lost") << 10 << 2 << QList<int>{1, 2, 3} << false;
    QTest::newRow("k10 m2 two data and a parity lost") << 10 << 2 << QList<int>{1, 2, 10} << false;
    QTest::newRow("k1 m1 both lost") << 1 << 1 << QList<int>{0, 1} << false;
    QTest::newRow("k100 m20 twenty data") << 100 << 20
        << QList<int>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 99} << true;
    QTest::newRow("k400 m80 burst") << 400 << 80 << QList<int>{200, 201, 202, 203, 204, 205, 206, 207} << true;
}

void tst_FecCoder::rebuild()
{
    QFETCH(int, k);
    QFETCH(int, m);
    QFETCH(QList<int>, lost);
    QFETCH(bool, rebuilt);

    Group group(k, m);
    const std::vector<int> matrix = FecCoder::cauchyMatrix(k, m);
    QVERIFY(FecCoder::encode(k, m, matrix.data(), group.regions.data(), group.regions.data() + k, Region));
    std::vector<QByteArray> original;
    for (int i = 0; i < k + m; ++i)
        original.push_back(group.region(i));

    std::vector<int> erasures;
    for (int i : lost) {
        std::memset(group.regions[size_t(i)], 0, Region);
        erasures.push_back(i);
    }
    erasures.push_back(-1);
    FecMatrixCache cache;
    QCOMPARE(FecCoder::decode(k, m, matrix.data(), erasures.data(), group.regions.data(),
                              group.regions.data() + k, Region, &cache),
             rebuilt);
    if (!rebuilt) {
        // Refused before any decoding matrix was made: with fewer than k survivors one would be
        // read from regions that are not there.
        QCOMPARE(cache.inversions(), 0);
        return;
    }
    for (int i = 0; i < k + m; ++i)
        QVERIFY2(group.region(i) == original[size_t(i)], qPrintable(QString("region %1").arg(i)));
}

void tst_FecCoder::decodingMatrixIsCachedPerPattern()
{
    FecMatrixCache cache;
    const int k = 20;
    const int m = 4;
    Group group(k, m);
    const int *matrix = cache.matrix(k, m);
    QVERIFY(FecCoder::encode(k, m, matrix, group.regions.data(), group.regions.data() + k, Region));
    const QByteArray lostData = group.region(7);

    const int pattern[] = {7, -1};
    for (int round = 0; round < 3; ++round) {
        std::memset(group.regions[7], 0, Region);
        QVERIFY(FecCoder::decode(k, m, matrix, pattern, group.regions.data(), group.regions.data() + k, Region, &cache));
        QCOMPARE(group.region(7), lostData);
    }
    QCOMPARE(cache.inversions(), 1);

    const int other[] = {3, -1};
    QVERIFY(FecCoder::decode(k, m, matrix, other, group.regions.data(), group.regions.data() + k, Region, &cache));
    QCOMPARE(cache.inversions(), 2);
    QCOMPARE(cache.decodingCount(), 2);
    QCOMPARE(cache.matrixCount(), 1);
}

void tst_FecCoder::refusesUncodableShapes()
{
    Group group(2, 1);
    const std::vector<int> matrix = FecCoder::cauchyMatrix(2, 1);
    QVERIFY(!FecCoder::encode(2, 1, matrix.data(), group.regions.data(), group.regions.data() + 2, 1022));
    const int outOfRange[] = {3, -1};
    QVERIFY(!FecCoder::decode(2, 1, matrix.data(), outOfRange, group.regions.data(), group.regions.data() + 2, Region));
    QVERIFY(FecCoder::cauchyMatrix(0, 1).empty());
}

QTEST_GUILESS_MAIN(tst_FecCoder)
#include "tst_FecCoder.moc"
