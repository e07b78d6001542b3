#include "media/rtp/FecMatrixCache.h"

#include "media/rtp/FecCoder.h"

#include <jerasure.h>

FecMatrixCache::Entry *FecMatrixCache::entry(int k, int m)
{
    const auto key = std::make_pair(k, m);
    auto it = m_matrices.find(key);
    if (it != m_matrices.end())
        return &it->second;
    std::vector<int> built = FecCoder::cauchyMatrix(k, m);
    if (built.empty())
        return nullptr;
    const size_t bytes = built.size() * sizeof(int);
    if (m_matrixBytes + bytes > MatrixByteBudget) {
        m_matrices.clear();
        m_matrixBytes = 0;
    }
    m_matrixBytes += bytes;
    Entry &made = m_matrices[key];
    made.matrix = std::move(built);
    return &made;
}

const int *FecMatrixCache::matrix(int k, int m)
{
    Entry *e = entry(k, m);
    return e ? e->matrix.data() : nullptr;
}

const FecCoefficient *FecMatrixCache::tables(int k, int m)
{
    Entry *e = entry(k, m);
    if (!e)
        return nullptr;
    if (!e->tablesTried) {
        e->tablesTried = true;
        const size_t bytes = e->matrix.size() * sizeof(FecCoefficient);
        // A shape whose tables would pass the bound on their own is coded without them; the
        // other entries stay (tables are only made for shapes that are coded).
        if (m_matrixBytes + bytes <= MatrixByteBudget) {
            e->tables.resize(e->matrix.size());
            for (size_t i = 0; i < e->matrix.size(); ++i)
                FecKernel::prepare(uint16_t(e->matrix[i]), e->tables[i]);
            m_matrixBytes += bytes;
        }
    }
    return e->tables.empty() ? nullptr : e->tables.data();
}

bool FecMatrixCache::invertSystem(const int *matrix, int k, const std::vector<int> &lostData,
                                  const std::vector<int> &parityRows, std::vector<int> &inverse)
{
    const size_t e = lostData.size();
    if (e == 0 || parityRows.size() != e)
        return false;
    std::vector<int> system(e * e);
    for (size_t t = 0; t < e; ++t)
        for (size_t u = 0; u < e; ++u)
            system[t * e + u] = matrix[size_t(parityRows[t]) * size_t(k) + size_t(lostData[u])];
    inverse.assign(e * e, 0);
    return jerasure_invert_matrix(system.data(), inverse.data(), int(e), FecCoder::W) == 0;
}

const int *FecMatrixCache::solver(int k, int m, const std::vector<int> &lostData, const std::vector<int> &parityRows)
{
    std::vector<int> key;
    key.reserve(lostData.size() + parityRows.size() + 2);
    key.push_back(k);
    key.push_back(m);
    key.insert(key.end(), lostData.begin(), lostData.end());
    key.insert(key.end(), parityRows.begin(), parityRows.end());
    auto it = m_decoding.find(key);
    if (it != m_decoding.end())
        return it->second.data();

    const int *generator = matrix(k, m);
    if (!generator)
        return nullptr;
    std::vector<int> inverse;
    ++m_inversions;
    if (!invertSystem(generator, k, lostData, parityRows, inverse))
        return nullptr;
    if (m_decodingInts + inverse.size() > DecodingIntBudget) {
        m_decoding.clear();
        m_decodingInts = 0;
    }
    m_decodingInts += inverse.size();
    return m_decoding.emplace(std::move(key), std::move(inverse)).first->second.data();
}

void FecMatrixCache::clear()
{
    m_matrices.clear();
    m_decoding.clear();
    m_matrixBytes = 0;
    m_decodingInts = 0;
}
