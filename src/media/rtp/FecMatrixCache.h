#pragma once

#include "media/rtp/FecKernel.h"

#include <QtGlobal>

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

// Coding matrices per (k, m) with the multiply tables of their coefficients, and the small
// systems that rebuild lost data regions per loss pattern, owned by one thread (an encoder or a
// store). Both maps are bounded by the memory they hold, so that neither forged group shapes nor
// the ever new shapes of a long stream (every frame size in packets is a shape of its own, and a
// key frame's tables are large) grow them without end: the shapes least recently used go first,
// and the loss patterns start over when their bound is passed.
class FecMatrixCache
{
public:
    // The m x k Cauchy matrix; valid until the next call on this cache for another shape.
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
    // How often a shape's tables were made.
    int tablesMade() const { return m_tablesMade; }
    // The bytes the matrices and their tables hold, and those the loss patterns' systems hold
    // (their keys and the map's own share counted).
    size_t matrixBytes() const { return m_matrixBytes; }
    size_t decodingBytes() const { return m_decodingBytes; }

    // A stream's working set of shapes fits many times over; one shape whose tables alone would
    // pass it is coded without them.
    static constexpr size_t MatrixByteBudget = size_t(8) << 20;
    static constexpr size_t DecodingByteBudget = size_t(4) << 20;
    // What a map node, its key and the vectors' own blocks take beside their contents, roughly.
    static constexpr size_t EntryOverheadBytes = 128;

private:
    struct Entry
    {
        std::vector<int> matrix;
        std::vector<FecCoefficient> tables;
        bool tablesTried = false;
        size_t bytes = 0;
        quint64 lastUse = 0;
    };

    Entry *entry(int k, int m);
    // Drops the shapes least recently used, never `keep`, until `bytes` more fit the budget.
    void makeRoom(size_t bytes, const Entry *keep);

    std::map<std::pair<int, int>, Entry> m_matrices;
    size_t m_matrixBytes = 0;
    quint64 m_useClock = 0;
    std::map<std::vector<int>, std::vector<int>> m_decoding;
    size_t m_decodingBytes = 0;
    int m_inversions = 0;
    int m_tablesMade = 0;
};
