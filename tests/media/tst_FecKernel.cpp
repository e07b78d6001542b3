#include "media/rtp/FecCoder.h"
#include "media/rtp/FecKernel.h"
#include "media/rtp/FecMatrixCache.h"

#include <jerasure.h>
#include <jerasure/galois.h>

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>
#include <vector>

using FecKernel::Path;

Q_DECLARE_METATYPE(FecKernel::Path)

namespace {

const Path AllPaths[] = {Path::Portable, Path::Ssse3, Path::Avx2, Path::Gfni};

// Regions of one group, each starting `offset` bytes into a buffer of its own, so that data and
// parity sit at the alignments of the packets (byte 30) or at none in particular.
struct Regions
{
    Regions(int count, int size, int offset, quint32 seed)
    {
        QRandomGenerator random(seed);
        for (int i = 0; i < count; ++i) {
            storage.emplace_back(size_t(size + offset + 64));
            char *r = storage.back().data() + offset + (i % 3);
            for (int b = 0; b < size; ++b)
                r[b] = char(random.bounded(256));
            regions.push_back(r);
        }
    }
    std::vector<std::vector<char>> storage;
    std::vector<char *> regions;
};

// jerasure's own parity for the same data, in aligned buffers of its own.
std::vector<QByteArray> jerasureParity(int k, int m, std::vector<int> &matrix, char *const *data, int size)
{
    std::vector<std::vector<long>> dataCopy(size_t(k), std::vector<long>(size_t(size) / sizeof(long)));
    std::vector<std::vector<long>> parity(size_t(m), std::vector<long>(size_t(size) / sizeof(long)));
    std::vector<char *> d;
    std::vector<char *> p;
    for (int j = 0; j < k; ++j) {
        std::memcpy(dataCopy[size_t(j)].data(), data[j], size_t(size));
        d.push_back(reinterpret_cast<char *>(dataCopy[size_t(j)].data()));
    }
    for (int i = 0; i < m; ++i)
        p.push_back(reinterpret_cast<char *>(parity[size_t(i)].data()));
    jerasure_matrix_encode(k, m, FecCoder::W, matrix.data(), d.data(), p.data(), size);
    std::vector<QByteArray> out;
    for (int i = 0; i < m; ++i)
        out.emplace_back(p[size_t(i)], size);
    return out;
}

} // namespace

// Every kernel path against jerasure's arithmetic: single products, regions of every small size
// and alignment, whole groups' parity and their repair.
class tst_FecKernel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { galois_init_default_field(FecCoder::W); }
    void cleanup() { FecKernel::select(FecKernel::best()); }

    void singleProducts()
    {
        QRandomGenerator random(5);
        std::vector<std::pair<int, int>> pairs = {{0, 0}, {1, 0xFFFF}, {0xFFFF, 0xFFFF}, {2, 0x8805}, {0x8000, 2}};
        for (int i = 0; i < 2000; ++i)
            pairs.emplace_back(int(random.bounded(65536)), int(random.bounded(65536)));
        for (const auto &p : pairs)
            QCOMPARE(int(FecKernel::multiply(uint16_t(p.first), uint16_t(p.second))),
                     galois_single_multiply(p.first, p.second, FecCoder::W));
    }

    // Each path's region product, with and without adding into what dest holds, for every even
    // size up to a few vector blocks and for odd offsets of source and destination.
    void regionProducts_data()
    {
        QTest::addColumn<Path>("path");
        for (Path p : AllPaths)
            QTest::newRow(FecKernel::name(p)) << p;
    }

    void regionProducts()
    {
        QFETCH(Path, path);
        if (!FecKernel::select(path))
            QSKIP("this CPU cannot run the path");
        QRandomGenerator random(11);
        const uint16_t values[] = {0, 1, 2, 0x8805, 0xFFFF, 0x1234, uint16_t(random.bounded(65536))};
        for (uint16_t value : values) {
            FecCoefficient c;
            FecKernel::prepare(value, c);
            for (int size = 0; size <= 200; size += 2) {
                for (int offset : {0, 1, 14, 31}) {
                    std::vector<uint8_t> src(size_t(size + 64));
                    std::vector<uint8_t> dest(size_t(size + 64));
                    for (auto &b : src)
                        b = uint8_t(random.bounded(256));
                    for (auto &b : dest)
                        b = uint8_t(random.bounded(256));
                    const uint8_t *s = src.data() + offset;
                    uint8_t *d = dest.data() + (offset * 7) % 32;
                    for (bool add : {false, true}) {
                        std::vector<uint8_t> before(d, d + size + 2);
                        FecKernel::multiplyRegion(c, s, d, size, add);
                        for (int w = 0; w < size; w += 2) {
                            const uint16_t x = uint16_t(s[w] | (s[w + 1] << 8));
                            uint16_t want = FecKernel::multiply(value, x);
                            if (add)
                                want ^= uint16_t(before[size_t(w)] | (before[size_t(w) + 1] << 8));
                            const uint16_t got = uint16_t(d[w] | (d[w + 1] << 8));
                            if (got != want)
                                QFAIL(qPrintable(QString("value %1 size %2 offset %3 add %4 word %5")
                                                     .arg(value).arg(size).arg(offset).arg(add).arg(w / 2)));
                        }
                        // Nothing beyond the region is written.
                        QCOMPARE(int(d[size]), int(before[size_t(size)]));
                        QCOMPARE(int(d[size + 1]), int(before[size_t(size) + 1]));
                    }
                }
            }
        }
    }

    // Whole groups' parity byte for byte against jerasure_matrix_encode with the same matrix,
    // through the cached tables and without them.
    void parityMatchesJerasure_data()
    {
        QTest::addColumn<Path>("path");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("offset");
        struct Shape { int k, m, size, offset; };
        const Shape shapes[] = {{1, 1, 8, 0},     {2, 1, 1024, 30}, {10, 2, 1024, 30}, {20, 4, 1024, 30},
                                {7, 3, 24, 5},    {5, 5, 40, 1},    {3, 2, 1032, 30},  {100, 20, 1024, 30},
                                {13, 6, 72, 17},  {400, 80, 1024, 30}};
        for (Path p : AllPaths)
            for (const Shape &s : shapes)
                QTest::addRow("%s k%d m%d size %d at +%d", FecKernel::name(p), s.k, s.m, s.size, s.offset)
                    << p << s.k << s.m << s.size << s.offset;
    }

    void parityMatchesJerasure()
    {
        QFETCH(Path, path);
        QFETCH(int, k);
        QFETCH(int, m);
        QFETCH(int, size);
        QFETCH(int, offset);
        if (!FecKernel::select(path))
            QSKIP("this CPU cannot run the path");

        FecMatrixCache cache;
        std::vector<int> matrix(cache.matrix(k, m), cache.matrix(k, m) + size_t(k) * m);
        Regions group(k + m, size, offset, quint32(k * 131 + m * 7 + size));
        char **data = group.regions.data();
        char **parity = group.regions.data() + k;
        const std::vector<QByteArray> expected = jerasureParity(k, m, matrix, data, size);

        for (bool cached : {true, false}) {
            for (int i = 0; i < m; ++i)
                std::memset(parity[i], 0x5A, size_t(size));
            QVERIFY(FecCoder::encode(k, m, cached ? cache.matrix(k, m) : matrix.data(), data, parity, size,
                                     cached ? &cache : nullptr));
            for (int i = 0; i < m; ++i)
                QVERIFY2(QByteArray(parity[i], size) == expected[size_t(i)],
                         qPrintable(QString("parity %1, cached %2").arg(i).arg(cached)));
        }
    }

    // Random erasures of up to m regions, data and parity mixed: every region comes back as it
    // was, and one more loss than m is refused.
    void repairRandomErasures_data()
    {
        QTest::addColumn<Path>("path");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("size");
        for (Path p : AllPaths) {
            QTest::addRow("%s k10 m2", FecKernel::name(p)) << p << 10 << 2 << 1024;
            QTest::addRow("%s k20 m4 size 40", FecKernel::name(p)) << p << 20 << 4 << 40;
            QTest::addRow("%s k100 m20", FecKernel::name(p)) << p << 100 << 20 << 1024;
            QTest::addRow("%s k3 m8 size 16", FecKernel::name(p)) << p << 3 << 8 << 16;
        }
    }

    void repairRandomErasures()
    {
        QFETCH(Path, path);
        QFETCH(int, k);
        QFETCH(int, m);
        QFETCH(int, size);
        if (!FecKernel::select(path))
            QSKIP("this CPU cannot run the path");

        FecMatrixCache cache;
        const int *matrix = cache.matrix(k, m);
        Regions group(k + m, size, 30, quint32(k + m + size));
        char **regions = group.regions.data();
        QVERIFY(FecCoder::encode(k, m, matrix, regions, regions + k, size, &cache));
        std::vector<QByteArray> original;
        for (int i = 0; i < k + m; ++i)
            original.emplace_back(regions[i], size);

        QRandomGenerator random(quint32(k * m));
        for (int round = 0; round < 40; ++round) {
            const int lost = 1 + int(random.bounded(quint32(m + 1)));
            std::vector<int> erasures;
            while (int(erasures.size()) < lost) {
                const int i = int(random.bounded(quint32(k + m)));
                if (std::find(erasures.begin(), erasures.end(), i) == erasures.end())
                    erasures.push_back(i);
            }
            for (int i : erasures)
                std::memset(regions[i], 0, size_t(size));
            if (round % 2)
                erasures.push_back(erasures.front());  // a repeated index counts once
            erasures.push_back(-1);
            const bool repairable = lost <= m;
            const bool cached = round % 3 != 0;
            QCOMPARE(FecCoder::decode(k, m, matrix, erasures.data(), regions, regions + k, size,
                                      cached ? &cache : nullptr),
                     repairable);
            for (int i = 0; i < k + m; ++i) {
                if (repairable)
                    QVERIFY2(QByteArray(regions[i], size) == original[size_t(i)],
                             qPrintable(QString("round %1 region %2").arg(round).arg(i)));
                else
                    std::memcpy(regions[i], original[size_t(i)].constData(), size_t(size));
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_FecKernel)
#include "tst_FecKernel.moc"
