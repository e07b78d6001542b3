#include "media/rtp/FecMatrixCache.h"

#include "media/rtp/FecCoder.h"

#include <jerasure.h>

FecMatrixCache::Entry *FecMatrixCache::entry(int k, int m)
{
    const auto key = std::make_pair(k, m);
    auto it = m_matrices.find(key);
    if (it != m_matrices.end()) {
        it->second.lastUse = ++m_useClock;
        return &it->second;
    }
    std::vector<int> built = FecCoder::cauchyMatrix(k, m);
    if (built.empty())
        return nullptr;
    const size_t bytes = built.size() * sizeof(int) + EntryOverheadBytes;
    makeRoom(bytes, nullptr);
    m_matrixBytes += bytes;
    Entry &made = m_matrices[key];
    made.matrix = std::move(built);
    made.bytes = bytes;
    made.lastUse = ++m_useClock;
    return &made;
}

void FecMatrixCache::makeRoom(size_t bytes, const Entry *keep)
{
    while (m_matrixBytes + bytes > MatrixByteBudget) {
        auto oldest = m_matrices.end();
        for (auto it = m_matrices.begin(); it != m_matrices.end(); ++it) {
            if (&it->second != keep && (oldest == m_matrices.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        }
        if (oldest == m_matrices.end())
            return;
        m_matrixBytes -= oldest->second.bytes;
        m_matrices.erase(oldest);
    }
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
        // A shape whose tables would pass the bound on their own is coded without them (tables
        // are only made for shapes that are coded).
        if (e->bytes + bytes <= MatrixByteBudget) {
            makeRoom(bytes, e);
            e->tables.resize(e->matrix.size());
            for (size_t i = 0; i < e->matrix.size(); ++i)
                FecKernel::prepare(uint16_t(e->matrix[i]), e->tables[i]);
            e->bytes += bytes;
            m_matrixBytes += bytes;
            ++m_tablesMade;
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
    // A pattern of one lost packet keeps a single number: the map's own share of each entry is
    // counted too, or the bound would let a long run of small patterns grow far past it.
    const size_t bytes = (key.size() + inverse.size()) * sizeof(int) + EntryOverheadBytes;
    if (m_decodingBytes + bytes > DecodingByteBudget) {
        m_decoding.clear();
        m_decodingBytes = 0;
    }
    m_decodingBytes += bytes;
    return m_decoding.emplace(std::move(key), std::move(inverse)).first->second.data();
}

void FecMatrixCache::clear()
{
    m_matrices.clear();
    m_decoding.clear();
    m_matrixBytes = 0;
    m_decodingBytes = 0;
}
