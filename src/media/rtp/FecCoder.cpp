#include "media/rtp/FecCoder.h"

#include "media/rtp/FecKernel.h"
#include "media/rtp/FecMatrixCache.h"

#include <jerasure.h>
#include <jerasure/galois.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace {

// jerasure sets up its field tables lazily and without a lock; do it once for all threads.
void initField()
{
    static std::once_flag once;
    std::call_once(once, [] { galois_init_default_field(FecCoder::W); });
}

uint8_t *bytesOf(char *region)
{
    return reinterpret_cast<uint8_t *>(region);
}

// dest := sum of row[j] * sources[j]. Like jerasure, a row without a non-zero element leaves dest
// as it was. rowTables, when given, hold the row's prepared coefficients.
void codeRow(const int *row, const FecCoefficient *rowTables, int count, char *const *sources, uint8_t *dest,
             int size)
{
    bool started = false;
    FecCoefficient made;
    for (int j = 0; j < count; ++j) {
        const uint16_t value = uint16_t(row[j]);
        if (value == 0)
            continue;
        const FecCoefficient *c = rowTables ? &rowTables[j] : nullptr;
        if (!c) {
            FecKernel::prepare(value, made);
            c = &made;
        }
        FecKernel::multiplyRegion(*c, bytesOf(sources[j]), dest, size, started);
        started = true;
    }
}

} // namespace

bool FecCoder::validShape(int k, int m, int size)
{
    return k >= 1 && m >= 1 && k + m <= (1 << W) && size > 0 && size % int(sizeof(long)) == 0;
}

std::vector<int> FecCoder::cauchyMatrix(int k, int m)
{
    if (k < 1 || m < 1 || k + m > (1 << W))
        return {};
    initField();
    std::vector<int> matrix(size_t(m) * size_t(k));
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < k; ++j)
            matrix[size_t(i) * k + j] = galois_single_divide(1, i ^ (m + j), W);
    return matrix;
}

bool FecCoder::encode(int k, int m, const int *matrix, char **data, char **coding, int size,
                      FecMatrixCache *cache)
{
    if (!matrix || !validShape(k, m, size))
        return false;
    const FecCoefficient *tables = cache && cache->matrix(k, m) == matrix ? cache->tables(k, m) : nullptr;
    for (int i = 0; i < m; ++i)
        codeRow(matrix + size_t(i) * k, tables ? tables + size_t(i) * k : nullptr, k, data, bytesOf(coding[i]),
                size);
    return true;
}

bool FecCoder::decode(int k, int m, const int *matrix, const int *erasures, char **data,
                      char **coding, int size, FecMatrixCache *cache)
{
    if (!matrix || !erasures || !validShape(k, m, size))
        return false;

    std::vector<char> erased(size_t(k + m), 0);
    int erasedCount = 0;
    for (const int *e = erasures; *e != -1; ++e) {
        if (*e < 0 || *e >= k + m)
            return false;
        if (!erased[size_t(*e)]) {
            erased[size_t(*e)] = 1;
            ++erasedCount;
        }
    }
    if (erasedCount > m)
        return false;
    if (erasedCount == 0)
        return true;
    initField();

    const bool cached = cache && cache->matrix(k, m) == matrix;
    const FecCoefficient *tables = cached ? cache->tables(k, m) : nullptr;

    std::vector<int> lostData;
    for (int j = 0; j < k; ++j)
        if (erased[size_t(j)])
            lostData.push_back(j);
    const size_t e = lostData.size();
    if (e > 0) {
        // The first e intact parity rows; any e columns of them form an invertible Cauchy system.
        std::vector<int> rows;
        for (int r = 0; r < m && rows.size() < e; ++r)
            if (!erased[size_t(k + r)])
                rows.push_back(r);

        std::vector<int> uncached;
        const int *inverse = nullptr;
        if (cached) {
            inverse = cache->solver(k, m, lostData, rows);
        } else if (FecMatrixCache::invertSystem(matrix, k, lostData, rows, uncached)) {
            inverse = uncached.data();
        }
        if (!inverse)
            return false;

        // Syndromes: each chosen parity region less what the intact data regions gave to it,
        // which leaves the sum over the lost data regions alone.
        std::vector<uint8_t> syndromes(e * size_t(size));
        std::vector<char *> syndrome(e);
        FecCoefficient made;
        for (size_t t = 0; t < e; ++t) {
            syndrome[t] = reinterpret_cast<char *>(syndromes.data() + t * size_t(size));
            const int r = rows[t];
            uint8_t *s = bytesOf(syndrome[t]);
            std::copy(coding[r], coding[r] + size, syndrome[t]);
            for (int j = 0; j < k; ++j) {
                const uint16_t value = uint16_t(matrix[size_t(r) * k + j]);
                if (erased[size_t(j)] || value == 0)
                    continue;
                const FecCoefficient *c = tables ? &tables[size_t(r) * k + j] : nullptr;
                if (!c) {
                    FecKernel::prepare(value, made);
                    c = &made;
                }
                FecKernel::multiplyRegion(*c, bytesOf(data[j]), s, size, true);
            }
        }
        for (size_t u = 0; u < e; ++u) {
            uint8_t *dest = bytesOf(data[lostData[u]]);
            std::fill(dest, dest + size, 0);
            codeRow(inverse + u * e, nullptr, int(e), syndrome.data(), dest, size);
        }
    }
    for (int r = 0; r < m; ++r) {
        if (erased[size_t(k + r)])
            codeRow(matrix + size_t(r) * k, tables ? tables + size_t(r) * k : nullptr, k, data, bytesOf(coding[r]),
                    size);
    }
    return true;
}
