#pragma once

#include "media/rtp/FecKernel.h"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

// Coding matrices per (k, m) with the multiply tables of their coefficients, and the small
// systems that rebuild lost data regions per loss pattern, owned by one thread (an encoder or a
// store). Both maps are bounded by the memory they hold so that forged group shapes cannot grow
// them without end; when a bound is passed the map starts over.
class FecMatrixCache
{
public:
    // The m x k Cauchy matrix; valid until the next call on this cache.
    const int *matrix(int k, int m);

    // The tables of matrix(k, m), row by row; null when the shape is too large to keep them (the
    // coder then makes each coefficient's table as it goes). Valid as matrix().
    const FecCoefficient *tables(int k, int m);

    // The inverse of the e x e system that gives the e lost data regions (lostData, ascending)
    // from the syndromes of the given parity rows; null when it cannot be inverted. Valid until
    // the next call of solver on this cache.
    const int *solver(int k, int m, const std::vector<int> &lostData, const std::vector<int> &parityRows);

    // The same system for any m x k matrix, uncached; false when it cannot be inverted.
    static bool invertSystem(const int *matrix, int k, const std::vector<int> &lostData,
                             const std::vector<int> &parityRows, std::vector<int> &inverse);

    void clear();
    int matrixCount() const { return int(m_matrices.size()); }
    int decodingCount() const { return int(m_decoding.size()); }
    int inversions() const { return m_inversions; }

private:
    struct Entry
    {
        std::vector<int> matrix;
        std::vector<FecCoefficient> tables;
        bool tablesTried = false;
    };

    static constexpr size_t MatrixByteBudget = size_t(64) << 20;
    static constexpr size_t DecodingIntBudget = size_t(8) << 20;

    Entry *entry(int k, int m);

    std::map<std::pair<int, int>, Entry> m_matrices;
    size_t m_matrixBytes = 0;
    std::map<std::vector<int>, std::vector<int>> m_decoding;
    size_t m_decodingInts = 0;
    int m_inversions = 0;
};
