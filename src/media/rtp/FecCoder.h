#pragma once

#include <vector>

class FecMatrixCache;

// Cauchy Reed-Solomon over GF(2^16) through jerasure's matrix path. Regions are the coded parts of
// the packets of one group (payload size + 2 bytes from byte 30), all at the same alignment.
class FecCoder
{
public:
    static constexpr int W = 16;

    // m rows by k columns, element (i, j) = 1 / (i XOR (m + j)); empty when k or m is out of range.
    static std::vector<int> cauchyMatrix(int k, int m);

    // False when the arguments cannot be coded (size not a multiple of sizeof(long), k or m out of
    // range); the regions are then left as they were.
    static bool encode(int k, int m, const int *matrix, char **data, char **coding, int size);

    // Rebuilds the regions named in erasures (indexes 0..k+m-1, ended by -1) from the others.
    // The decoding matrix of the erasure pattern is taken from cache when one is given (and added to
    // it), so a pattern seen before costs no inversion. False when more than m regions are missing,
    // an index is out of range or the matrix cannot be inverted.
    static bool decode(int k, int m, const int *matrix, const int *erasures, char **data,
                       char **coding, int size, FecMatrixCache *cache = nullptr);

    static bool validShape(int k, int m, int size);
};
