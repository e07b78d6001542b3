#include "media/rtp/FecCoder.h"
#include "media/rtp/FecMatrixCache.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpMemory.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstdlib>
#include <vector>

namespace {

constexpr int SetRegionSize = 64;

// Data regions with random bytes and two sets of parity regions, one coded through the cache and
// one without it, for groups of up to `count` regions.
struct ParitySets
{
    explicit ParitySets(int count)
    {
        QRandomGenerator random{quint32(count)};
        for (int i = 0; i < count; ++i) {
            data.push_back(reinterpret_cast<char *>(RtpMemory::allocZeroed(SetRegionSize)));
            for (int b = 0; b < SetRegionSize; ++b)
                data.back()[b] = char(random.bounded(256));
            cached.push_back(reinterpret_cast<char *>(RtpMemory::allocZeroed(SetRegionSize)));
            plain.push_back(reinterpret_cast<char *>(RtpMemory::allocZeroed(SetRegionSize)));
        }
    }
    ~ParitySets()
    {
        for (auto *set : {&data, &cached, &plain})
            for (char *r : *set)
                std::free(r);
    }
    bool sameParity(int m) const
    {
        for (int i = 0; i < m; ++i)
            if (QByteArray(cached[size_t(i)], SetRegionSize) != QByteArray(plain[size_t(i)], SetRegionSize))
                return false;
        return true;
    }

    std::vector<char *> data;
    std::vector<char *> cached;
    std::vector<char *> plain;
};

} // namespace

// The cache of coding matrices and their tables over a long stream: every frame size in packets
// is a shape of its own, so the shapes keep coming; what the cache holds stays within its budget
// and the shapes the stream keeps using stay in it.
class tst_FecMatrixCache : public QObject
{
    Q_OBJECT

private slots:
    // Small frames of one shape between key frames whose sizes never repeat: the key frames'
    // large tables make way for each other, the small frames' tables are made once, and parity
    // coded through the cache stays right across the evictions.
    void aLongStreamStaysWithinTheBudget()
    {
        FecMatrixCache cache;
        const int smallK = 8;
        const int smallM = RtpConst::parityCountFor(smallK);
        const int keyFrames = 40;
        ParitySets regions(300);
        auto code = [&](int k, int m) {
            return FecCoder::encode(k, m, cache.matrix(k, m), regions.data.data(), regions.cached.data(), SetRegionSize,
                                    &cache);
        };
        QVERIFY(code(smallK, smallM));
        size_t keyTables = 0;
        for (int i = 0; i < keyFrames; ++i) {
            const int k = 200 + i;
            const int m = RtpConst::parityCountFor(k);
            keyTables += size_t(k) * size_t(m) * sizeof(FecCoefficient);
            QVERIFY(code(k, m));
            if (i % 10 == 9) {
                const std::vector<int> matrix = FecCoder::cauchyMatrix(k, m);
                QVERIFY(FecCoder::encode(k, m, matrix.data(), regions.data.data(), regions.plain.data(),
                                         SetRegionSize));
                QVERIFY2(regions.sameParity(m), qPrintable(QString("key frame of %1 packets").arg(k)));
            }
            for (int frame = 0; frame < 5; ++frame)
                QVERIFY(code(smallK, smallM));
            QVERIFY2(cache.matrixBytes() <= FecMatrixCache::MatrixByteBudget,
                     qPrintable(QString("%1 bytes after %2 key frames").arg(cache.matrixBytes()).arg(i + 1)));
        }
        // The key frames together hold many budgets' worth: the test passes the bound.
        QVERIFY(keyTables > 4 * FecMatrixCache::MatrixByteBudget);
        QCOMPARE(cache.tablesMade(), 1 + keyFrames);
        const std::vector<int> matrix = FecCoder::cauchyMatrix(smallK, smallM);
        QVERIFY(FecCoder::encode(smallK, smallM, matrix.data(), regions.data.data(), regions.plain.data(),
                                 SetRegionSize));
        QVERIFY(regions.sameParity(smallM));
    }

    // Every loss pattern keeps its own small system; a long run of new single losses starts the
    // map over once the entries, counted with their keys and the map's share, pass the bound.
    void lossPatternsStayWithinTheirBudget()
    {
        FecMatrixCache cache;
        int patterns = 0;
        for (int k = 1; k <= 250; ++k) {
            const int m = RtpConst::parityCountFor(k);
            for (int lost = 0; lost < k; ++lost) {
                QVERIFY(cache.solver(k, m, {lost}, {0}));
                ++patterns;
                QVERIFY2(cache.decodingBytes() <= FecMatrixCache::DecodingByteBudget,
                         qPrintable(QString("%1 bytes after %2 patterns").arg(cache.decodingBytes()).arg(patterns)));
            }
        }
        QCOMPARE(cache.inversions(), patterns);
        QVERIFY(cache.decodingCount() < patterns);
        // A pattern still held is answered without a new inversion.
        QVERIFY(cache.solver(250, RtpConst::parityCountFor(250), {249}, {0}));
        QCOMPARE(cache.inversions(), patterns);
    }
};

QTEST_GUILESS_MAIN(tst_FecMatrixCache)
#include "tst_FecMatrixCache.moc"
