#pragma once

#include <cstdint>

// Multiplies regions of 16-bit words (little-endian, as jerasure's w = 16 region code reads them)
// by a constant of GF(2^16) with x^16 + x^12 + x^3 + x + 1, from tables made once per constant.
// The vector paths split each word into its low and high bytes and look the four nibbles up in
// sixteen-entry tables (SSSE3, AVX2), or apply the constant's 16 x 16 bit matrix as four 8 x 8
// byte matrices (GFNI); the portable path does the same lookups one word at a time.
struct alignas(16) FecCoefficient
{
    // nibble[2p][n] and nibble[2p + 1][n]: low and high byte of c * (n << 4p).
    uint8_t nibble[8][16];
    // The bit matrices of the product's bytes: low from low, low from high, high from low, high
    // from high, each in the layout of the affine byte instruction.
    uint64_t affine[4];
    uint16_t value;
};

namespace FecKernel {

enum class Path { Portable, Ssse3, Avx2, Gfni };

// The fastest path this CPU runs.
Path best();
bool available(Path path);
const char *name(Path path);

// The path every region multiply takes from now on (best() at start); false, and nothing
// changed, when this CPU cannot run it. Benchmarks and tests compare the paths with it.
bool select(Path path);
Path selected();

uint16_t multiply(uint16_t a, uint16_t b);
void prepare(uint16_t value, FecCoefficient &out);

// dest := c * src, or dest ^= c * src when add is set. size is in bytes and even; src and dest
// need no alignment and do not overlap.
void multiplyRegion(const FecCoefficient &c, const uint8_t *src, uint8_t *dest, int size, bool add);
void xorRegion(const uint8_t *src, uint8_t *dest, int size);

} // namespace FecKernel
