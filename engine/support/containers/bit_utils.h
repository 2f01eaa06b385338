// Integer bit tricks and the byte order of the platform.
// Pure functions; any thread may call them.
#pragma once

#include <bit>
#include <cstdint>

// The smallest power of two not below x, for x from 1 to 2^31; 0 gives 0
// (x - 1 wraps to all ones, and the final + 1 wraps back to 0).
constexpr uint32_t NextPowerOfTwo(uint32_t x) {
    x -= 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

// floor(log2 x) for x >= 1 (0 answers 0): smear the highest bit down, then a
// de Bruijn multiply by 0x07C4ACDD picks a unique 5-bit index for it.
constexpr int FastLog2(uint32_t x) {
    constexpr int kTable[32] = {0, 9,  1,  10, 13, 21, 2,  29, 11, 14, 16, 18, 22, 25, 3, 30,
                                8, 12, 20, 28, 15, 17, 24, 7,  19, 27, 23, 6,  26, 5,  4, 31};
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return kTable[(uint32_t)(x * 0x07C4ACDDu) >> 27];
}

// False on every platform this runtime builds for.
constexpr bool IsBigEndian() {
    return std::endian::native == std::endian::big;
}
