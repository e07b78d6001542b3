#include "media/rtp/FecKernel.h"

#include <atomic>
#include <initializer_list>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define KESTRANEL_FEC_X86 1
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t Polynomial = 0x1100B;

uint16_t timesX(uint16_t v)
{
    uint32_t w = uint32_t(v) << 1;
    if (w & 0x10000)
        w ^= Polynomial;
    return uint16_t(w);
}

inline uint16_t loadWord(const uint8_t *p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

inline void storeWord(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void portableRegion(const FecCoefficient &c, const uint8_t *src, uint8_t *dest, int size, bool add)
{
    uint16_t table[4][16];
    for (int p = 0; p < 4; ++p)
        for (int n = 0; n < 16; ++n)
            table[p][n] = uint16_t(c.nibble[2 * p][n] | (c.nibble[2 * p + 1][n] << 8));
    for (int i = 0; i + 1 < size; i += 2) {
        const uint16_t w = loadWord(src + i);
        uint16_t r = uint16_t(table[0][w & 15] ^ table[1][(w >> 4) & 15] ^ table[2][(w >> 8) & 15]
                              ^ table[3][w >> 12]);
        if (add)
            r ^= loadWord(dest + i);
        storeWord(dest + i, r);
    }
}

#ifdef KESTRANEL_FEC_X86

// Every vector path works on blocks of words split into a vector of low bytes and one of high
// bytes, and leaves the bytes that do not fill a block to the portable path.

__attribute__((target("ssse3"))) void ssse3Region(const FecCoefficient &c, const uint8_t *src, uint8_t *dest,
                                                   int size, bool add)
{
    const __m128i split = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m128i low4 = _mm_set1_epi8(0x0F);
    __m128i t[8];
    for (int i = 0; i < 8; ++i)
        t[i] = _mm_load_si128(reinterpret_cast<const __m128i *>(c.nibble[i]));
    int done = 0;
    for (; done + 32 <= size; done += 32) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + done)), split);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + done + 16)), split);
        const __m128i lo = _mm_unpacklo_epi64(a, b);
        const __m128i hi = _mm_unpackhi_epi64(a, b);
        const __m128i n0 = _mm_and_si128(lo, low4);
        const __m128i n1 = _mm_and_si128(_mm_srli_epi16(lo, 4), low4);
        const __m128i n2 = _mm_and_si128(hi, low4);
        const __m128i n3 = _mm_and_si128(_mm_srli_epi16(hi, 4), low4);
        const __m128i rl = _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(t[0], n0), _mm_shuffle_epi8(t[2], n1)),
                                         _mm_xor_si128(_mm_shuffle_epi8(t[4], n2), _mm_shuffle_epi8(t[6], n3)));
        const __m128i rh = _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(t[1], n0), _mm_shuffle_epi8(t[3], n1)),
                                         _mm_xor_si128(_mm_shuffle_epi8(t[5], n2), _mm_shuffle_epi8(t[7], n3)));
        __m128i outA = _mm_unpacklo_epi8(rl, rh);
        __m128i outB = _mm_unpackhi_epi8(rl, rh);
        auto *d = reinterpret_cast<__m128i *>(dest + done);
        if (add) {
            outA = _mm_xor_si128(outA, _mm_loadu_si128(d));
            outB = _mm_xor_si128(outB, _mm_loadu_si128(d + 1));
        }
        _mm_storeu_si128(d, outA);
        _mm_storeu_si128(d + 1, outB);
    }
    portableRegion(c, src + done, dest + done, size - done, add);
}

// What is left after the 64-byte blocks. The upper halves of the vector registers are cleared
// first: legacy SSE code after 256-bit code that left them dirty runs several times slower.
__attribute__((target("avx2"))) void tailRegion(const FecCoefficient &c, const uint8_t *src, uint8_t *dest,
                                                 int size, bool add)
{
    _mm256_zeroupper();
    if (size >= 32)
        ssse3Region(c, src, dest, size, add);
    else if (size > 0)
        portableRegion(c, src, dest, size, add);
}

__attribute__((target("avx2"))) inline void avx2Split(const uint8_t *src, __m256i &lo, __m256i &hi)
{
    const __m256i split = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8,
                                           10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m256i a = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src)), split);
    const __m256i b = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 32)), split);
    lo = _mm256_unpacklo_epi64(a, b);
    hi = _mm256_unpackhi_epi64(a, b);
}

__attribute__((target("avx2"))) inline void avx2Join(__m256i rl, __m256i rh, uint8_t *dest, bool add)
{
    __m256i outA = _mm256_unpacklo_epi8(rl, rh);
    __m256i outB = _mm256_unpackhi_epi8(rl, rh);
    auto *d = reinterpret_cast<__m256i *>(dest);
    if (add) {
        outA = _mm256_xor_si256(outA, _mm256_loadu_si256(d));
        outB = _mm256_xor_si256(outB, _mm256_loadu_si256(d + 1));
    }
    _mm256_storeu_si256(d, outA);
    _mm256_storeu_si256(d + 1, outB);
}

__attribute__((target("avx2"))) void avx2Region(const FecCoefficient &c, const uint8_t *src, uint8_t *dest,
                                                 int size, bool add)
{
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    __m256i t[8];
    for (int i = 0; i < 8; ++i)
        t[i] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(c.nibble[i])));
    int done = 0;
    for (; done + 64 <= size; done += 64) {
        __m256i lo;
        __m256i hi;
        avx2Split(src + done, lo, hi);
        const __m256i n0 = _mm256_and_si256(lo, low4);
        const __m256i n1 = _mm256_and_si256(_mm256_srli_epi16(lo, 4), low4);
        const __m256i n2 = _mm256_and_si256(hi, low4);
        const __m256i n3 = _mm256_and_si256(_mm256_srli_epi16(hi, 4), low4);
        const __m256i rl = _mm256_xor_si256(
            _mm256_xor_si256(_mm256_shuffle_epi8(t[0], n0), _mm256_shuffle_epi8(t[2], n1)),
            _mm256_xor_si256(_mm256_shuffle_epi8(t[4], n2), _mm256_shuffle_epi8(t[6], n3)));
        const __m256i rh = _mm256_xor_si256(
            _mm256_xor_si256(_mm256_shuffle_epi8(t[1], n0), _mm256_shuffle_epi8(t[3], n1)),
            _mm256_xor_si256(_mm256_shuffle_epi8(t[5], n2), _mm256_shuffle_epi8(t[7], n3)));
        avx2Join(rl, rh, dest + done, add);
    }
    tailRegion(c, src + done, dest + done, size - done, add);
}

__attribute__((target("gfni,avx2"))) void gfniRegion(const FecCoefficient &c, const uint8_t *src, uint8_t *dest,
                                                      int size, bool add)
{
    const __m256i lowFromLow = _mm256_set1_epi64x(static_cast<long long>(c.affine[0]));
    const __m256i lowFromHigh = _mm256_set1_epi64x(static_cast<long long>(c.affine[1]));
    const __m256i highFromLow = _mm256_set1_epi64x(static_cast<long long>(c.affine[2]));
    const __m256i highFromHigh = _mm256_set1_epi64x(static_cast<long long>(c.affine[3]));
    int done = 0;
    for (; done + 64 <= size; done += 64) {
        __m256i lo;
        __m256i hi;
        avx2Split(src + done, lo, hi);
        const __m256i rl = _mm256_xor_si256(_mm256_gf2p8affine_epi64_epi8(lo, lowFromLow, 0),
                                            _mm256_gf2p8affine_epi64_epi8(hi, lowFromHigh, 0));
        const __m256i rh = _mm256_xor_si256(_mm256_gf2p8affine_epi64_epi8(lo, highFromLow, 0),
                                            _mm256_gf2p8affine_epi64_epi8(hi, highFromHigh, 0));
        avx2Join(rl, rh, dest + done, add);
    }
    tailRegion(c, src + done, dest + done, size - done, add);
}

__attribute__((target("avx2"))) void avx2Xor(const uint8_t *src, uint8_t *dest, int size)
{
    int done = 0;
    for (; done + 32 <= size; done += 32) {
        auto *d = reinterpret_cast<__m256i *>(dest + done);
        _mm256_storeu_si256(d, _mm256_xor_si256(_mm256_loadu_si256(d),
                                                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + done))));
    }
    _mm256_zeroupper();
    for (; done < size; ++done)
        dest[done] ^= src[done];
}

#endif

bool cpuHas(FecKernel::Path path)
{
    switch (path) {
    case FecKernel::Path::Portable:
        return true;
#ifdef KESTRANEL_FEC_X86
    case FecKernel::Path::Ssse3:
        return __builtin_cpu_supports("ssse3");
    case FecKernel::Path::Avx2:
        return __builtin_cpu_supports("avx2");
    case FecKernel::Path::Gfni:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("gfni");
#endif
    default:
        return false;
    }
}

std::atomic<FecKernel::Path> &current()
{
    static std::atomic<FecKernel::Path> path{FecKernel::best()};
    return path;
}

} // namespace

namespace FecKernel {

Path best()
{
    for (Path p : {Path::Gfni, Path::Avx2, Path::Ssse3})
        if (cpuHas(p))
            return p;
    return Path::Portable;
}

bool available(Path path)
{
    return cpuHas(path);
}

const char *name(Path path)
{
    switch (path) {
    case Path::Portable:
        return "portable";
    case Path::Ssse3:
        return "ssse3";
    case Path::Avx2:
        return "avx2";
    case Path::Gfni:
        return "gfni";
    }
    return "?";
}

bool select(Path path)
{
    if (!cpuHas(path))
        return false;
    current().store(path);
    return true;
}

Path selected()
{
    return current().load();
}

uint16_t multiply(uint16_t a, uint16_t b)
{
    uint16_t product = 0;
    for (uint16_t shifted = a; b; b >>= 1, shifted = timesX(shifted))
        if (b & 1)
            product ^= shifted;
    return product;
}

void prepare(uint16_t value, FecCoefficient &out)
{
    // Products with single bits; every table entry is the sum of those of its set bits.
    uint16_t bit[16];
    bit[0] = value;
    for (int b = 1; b < 16; ++b)
        bit[b] = timesX(bit[b - 1]);
    for (int p = 0; p < 4; ++p) {
        for (int n = 0; n < 16; ++n) {
            uint16_t sum = 0;
            for (int b = 0; b < 4; ++b)
                if (n & (1 << b))
                    sum ^= bit[4 * p + b];
            out.nibble[2 * p][n] = uint8_t(sum);
            out.nibble[2 * p + 1][n] = uint8_t(sum >> 8);
        }
    }
    // Row byte 7 - i of a matrix holds the input bits that set output bit i.
    for (int block = 0; block < 4; ++block) {
        const int outShift = block >= 2 ? 8 : 0;
        const int inShift = block % 2 == 1 ? 8 : 0;
        uint64_t matrix = 0;
        for (int i = 0; i < 8; ++i) {
            uint64_t row = 0;
            for (int b = 0; b < 8; ++b)
                if ((bit[inShift + b] >> (outShift + i)) & 1)
                    row |= uint64_t(1) << b;
            matrix |= row << (8 * (7 - i));
        }
        out.affine[block] = matrix;
    }
    out.value = value;
}

void multiplyRegion(const FecCoefficient &c, const uint8_t *src, uint8_t *dest, int size, bool add)
{
    if (size <= 0)
        return;
    if (c.value == 0) {
        if (!add)
            std::memset(dest, 0, size_t(size));
        return;
    }
    if (c.value == 1) {
        if (add)
            xorRegion(src, dest, size);
        else
            std::memcpy(dest, src, size_t(size));
        return;
    }
    switch (selected()) {
#ifdef KESTRANEL_FEC_X86
    case Path::Gfni:
        gfniRegion(c, src, dest, size, add);
        return;
    case Path::Avx2:
        avx2Region(c, src, dest, size, add);
        return;
    case Path::Ssse3:
        ssse3Region(c, src, dest, size, add);
        return;
#endif
    default:
        portableRegion(c, src, dest, size, add);
        return;
    }
}

void xorRegion(const uint8_t *src, uint8_t *dest, int size)
{
#ifdef KESTRANEL_FEC_X86
    if (selected() == Path::Avx2 || selected() == Path::Gfni) {
        avx2Xor(src, dest, size);
        return;
    }
#endif
    int done = 0;
    for (; done + 8 <= size; done += 8) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, src + done, 8);
        std::memcpy(&b, dest + done, 8);
        b ^= a;
        std::memcpy(dest + done, &b, 8);
    }
    for (; done < size; ++done)
        dest[done] ^= src[done];
}

} // namespace FecKernel
