#pragma once

#include <vector>

class FecMatrixCache;

// Cauchy Reed-Solomon over GF(2^16), byte for byte what jerasure's w = 16 matrix path gives.
// jerasure builds and inverts the matrices; the regions are multiplied by the vector kernel of
// FecKernel. Regions are the coded parts of the packets of one group (payload size + 2 bytes
// from byte 30), need no alignment and do not overlap.
class FecCoder
{
public:
    static constexpr int W = 16;

    // m rows by k columns, element (i, j) = 1 / (i XOR (m + j)); empty when k or m is out of range.
    static std::vector<int> cauchyMatrix(int k, int m);

    // False when the arguments cannot be coded (size not a multiple of sizeof(long), k or m out of
    // range); the regions are then left as they were. When matrix is cache's matrix for (k, m),
    // the coefficient tables kept with it are used.
    static bool encode(int k, int m, const int *matrix, char **data, char **coding, int size,
                       FecMatrixCache *cache = nullptr);

    // Rebuilds the regions named in erasures (indexes 0..k+m-1, ended by -1) from the others:
    // the lost data regions from the syndromes of as many intact parity regions (a system of the
    // lost regions only), then the lost parity regions by coding. With a cache whose matrix is
    // the one given, its tables are used and each loss pattern's system is inverted once. False
    // when more than m regions are missing, an index is out of range or the system cannot be
    // inverted.
    static bool decode(int k, int m, const int *matrix, const int *erasures, char **data,
                       char **coding, int size, FecMatrixCache *cache = nullptr);

    static bool validShape(int k, int m, int size);
};
