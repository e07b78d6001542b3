#include "media/rtp/FecCoder.h"

#include "media/rtp/FecMatrixCache.h"
#include "media/rtp/RtpConst.h"

#include <jerasure.h>
#include <jerasure/galois.h>

#include <mutex>

namespace {

// jerasure sets up its field tables lazily and without a lock; do it once for all threads.
void initField()
{
    static std::once_flag once;
    std::call_once(once, [] { galois_init_default_field(FecCoder::W); });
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

bool FecCoder::encode(int k, int m, const int *matrix, char **data, char **coding, int size)
{
    if (!matrix || !validShape(k, m, size))
        return false;
    initField();
    jerasure_matrix_encode(k, m, W, const_cast<int *>(matrix), data, coding, size);
    return true;
}

bool FecCoder::decode(int k, int m, const int *matrix, const int *erasures, char **data,
                      char **coding, int size, FecMatrixCache *cache)
{
    if (!matrix || !erasures || !validShape(k, m, size))
        return false;
    initField();

    std::vector<int> erased(size_t(k + m), 0);
    int erasedCount = 0;
    bool dataErased = false;
    for (const int *e = erasures; *e != -1; ++e) {
        if (*e < 0 || *e >= k + m)
            return false;
        if (!erased[size_t(*e)]) {
            erased[size_t(*e)] = 1;
            ++erasedCount;
            dataErased = dataErased || *e < k;
        }
    }
    if (erasedCount > m)
        return false;
    if (erasedCount == 0)
        return true;

    if (dataErased) {
        std::vector<int> survivors;
        survivors.reserve(size_t(k));
        for (int i = 0; i < k + m && int(survivors.size()) < k; ++i)
            if (!erased[size_t(i)])
                survivors.push_back(i);

        FecMatrixCache local;
        FecMatrixCache &use = cache ? *cache : local;
        const int *decoding = use.decoding(k, m, survivors, erased.data());
        if (!decoding)
            return false;
        // decoding is only read from here on; the matrix row of a coding region is the generator's.
        for (int i = 0; i < k; ++i) {
            if (erased[size_t(i)])
                jerasure_matrix_dotprod(k, W, const_cast<int *>(decoding + size_t(i) * k),
                                        survivors.data(), i, data, coding, size);
        }
    }
    for (int j = 0; j < m; ++j) {
        if (erased[size_t(k + j)])
            jerasure_matrix_dotprod(k, W, const_cast<int *>(matrix + size_t(j) * k), nullptr, k + j,
                                    data, coding, size);
    }
    return true;
}
