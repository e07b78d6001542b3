#include "media/rtp/FecMatrixCache.h"

#include "media/rtp/FecCoder.h"

#include <jerasure.h>

const int *FecMatrixCache::matrix(int k, int m)
{
    const auto key = std::make_pair(k, m);
    auto it = m_matrices.find(key);
    if (it != m_matrices.end())
        return it->second.data();
    std::vector<int> built = FecCoder::cauchyMatrix(k, m);
    if (built.empty())
        return nullptr;
    if (m_matrixInts + built.size() > MatrixIntBudget) {
        m_matrices.clear();
        m_matrixInts = 0;
    }
    m_matrixInts += built.size();
    return m_matrices.emplace(key, std::move(built)).first->second.data();
}

const int *FecMatrixCache::decoding(int k, int m, const std::vector<int> &survivors, const int *erased)
{
    std::vector<int> key;
    key.reserve(survivors.size() + 2);
    key.push_back(k);
    key.push_back(m);
    key.insert(key.end(), survivors.begin(), survivors.end());
    auto it = m_decoding.find(key);
    if (it != m_decoding.end())
        return it->second.data();

    const int *generator = matrix(k, m);
    if (!generator)
        return nullptr;
    std::vector<int> inverse(size_t(k) * size_t(k));
    std::vector<int> ids(static_cast<size_t>(k));
    ++m_inversions;
    if (jerasure_make_decoding_matrix(k, m, FecCoder::W, const_cast<int *>(generator),
                                      const_cast<int *>(erased), inverse.data(), ids.data())
        != 0)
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
    m_matrixInts = 0;
    m_decodingInts = 0;
}
