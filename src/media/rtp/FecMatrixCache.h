#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

// Coding matrices per (k, m) and decoding matrices per erasure pattern, owned by one thread (an
// encoder or a store). Both maps are bounded by the ints they hold so that forged group shapes
// cannot grow them without end; when a bound is passed the map starts over.
class FecMatrixCache
{
public:
    // The m x k Cauchy matrix; valid until the next call on this cache.
    const int *matrix(int k, int m);

    // The k x k decoding matrix for the given survivors (the first k intact regions in index order);
    // null when it cannot be inverted. Valid until the next call on this cache.
    const int *decoding(int k, int m, const std::vector<int> &survivors, const int *erased);

    void clear();
    int matrixCount() const { return int(m_matrices.size()); }
    int decodingCount() const { return int(m_decoding.size()); }
    int inversions() const { return m_inversions; }

private:
    static constexpr size_t MatrixIntBudget = size_t(8) << 20;
    static constexpr size_t DecodingIntBudget = size_t(8) << 20;

    std::map<std::pair<int, int>, std::vector<int>> m_matrices;
    size_t m_matrixInts = 0;
    std::map<std::vector<int>, std::vector<int>> m_decoding;
    size_t m_decodingInts = 0;
    int m_inversions = 0;
};
