// fuzz-libs: media
// The erasure coder on every kernel path this CPU runs: parity must equal jerasure's byte for
// byte for any group shape, region size and alignment the input picks, and a group that lost up
// to m regions (the input picks which, repeats allowed) must come back whole; more is refused.
#include "media/rtp/FecCoder.h"
#include "media/rtp/FecKernel.h"
#include "media/rtp/FecMatrixCache.h"

#include <jerasure.h>
#include <jerasure/galois.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct Input
{
    Input(const uint8_t *d, size_t n) : data(d), size(n) {}
    uint8_t next() { return size == 0 ? 0 : data[pos++ % size]; }
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length)
{
    static const bool ready = [] {
        galois_init_default_field(FecCoder::W);
        return true;
    }();
    (void)ready;
    if (length < 6)
        return 0;
    Input in(bytes, length);
    const int k = 1 + in.next() % 24;
    const int m = 1 + in.next() % 8;
    const int size = 8 * (1 + in.next() % 24);
    const int offset = in.next() % 64;

    std::vector<std::vector<uint8_t>> storage(size_t(k + m), std::vector<uint8_t>(size_t(size + 128)));
    std::vector<char *> regions;
    for (int i = 0; i < k + m; ++i) {
        regions.push_back(reinterpret_cast<char *>(storage[size_t(i)].data() + (offset + 7 * i) % 64));
        if (i < k)
            for (int b = 0; b < size; ++b)
                regions.back()[b] = char(in.next() ^ b);
    }
    char **data = regions.data();
    char **coding = regions.data() + k;

    FecMatrixCache cache;
    const int *matrix = cache.matrix(k, m);
    std::vector<int> reference(matrix, matrix + size_t(k) * m);
    std::vector<std::vector<long>> aligned(size_t(k + m), std::vector<long>(size_t(size) / sizeof(long)));
    std::vector<char *> alignedRegions;
    for (int i = 0; i < k + m; ++i) {
        alignedRegions.push_back(reinterpret_cast<char *>(aligned[size_t(i)].data()));
        if (i < k)
            std::memcpy(alignedRegions.back(), data[i], size_t(size));
    }
    jerasure_matrix_encode(k, m, FecCoder::W, reference.data(), alignedRegions.data(), alignedRegions.data() + k, size);

    std::vector<int> erasures;
    const int wanted = in.next() % (m + 2);
    for (int e = 0; e < wanted; ++e)
        erasures.push_back(in.next() % (k + m));
    const std::set<int> distinct(erasures.begin(), erasures.end());
    erasures.push_back(-1);

    for (FecKernel::Path path : {FecKernel::Path::Portable, FecKernel::Path::Ssse3, FecKernel::Path::Avx2,
                                 FecKernel::Path::Gfni}) {
        if (!FecKernel::select(path))
            continue;
        const bool cached = in.next() & 1;
        require(FecCoder::encode(k, m, cached ? matrix : reference.data(), data, coding, size, cached ? &cache : nullptr));
        for (int i = 0; i < m; ++i)
            require(std::memcmp(coding[i], alignedRegions[size_t(k + i)], size_t(size)) == 0);

        for (int i : distinct)
            std::memset(regions[size_t(i)], 0, size_t(size));
        const bool repaired = FecCoder::decode(k, m, cached ? matrix : reference.data(), erasures.data(), data, coding,
                                               size, cached ? &cache : nullptr);
        require(repaired == (int(distinct.size()) <= m));
        for (int i = 0; i < k + m; ++i) {
            if (repaired)
                require(std::memcmp(regions[size_t(i)], alignedRegions[size_t(i)], size_t(size)) == 0);
            else
                std::memcpy(regions[size_t(i)], alignedRegions[size_t(i)], size_t(size));
        }
    }
    FecKernel::select(FecKernel::best());
    return 0;
}
