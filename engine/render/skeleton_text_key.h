// The running key of the skeleton texts stored in sprite records: byte i of
// a stored text is the plain byte plus k(i) modulo 256, k(0) the seed and
// k(i + 1) = next(k(i)). The JSON text and the atlas text each start again
// from the seed. Header-only so that the data-file writer and the engine's
// reader share one definition.
#pragma once

#include <cstddef>
#include <cstdint>

struct SkeletonTextKey {
    uint8_t seed;
    uint8_t (*next)(uint8_t key);
};

// The default key step: an 8-bit linear congruence of full period, so the
// key repeats only every 256 bytes.
inline uint8_t SkeletonTextKeyNext(uint8_t key) {
    return (uint8_t)(key * 5u + 0x3Bu);
}

inline constexpr SkeletonTextKey kSkeletonTextKey{0x6B, SkeletonTextKeyNext};

// Adds (scramble) or subtracts (descramble) the key sequence in place.
inline void SkeletonTextScramble(const SkeletonTextKey& key, unsigned char* text, size_t length) {
    uint8_t k = key.seed;
    for (size_t i = 0; i < length; ++i) {
        text[i] = (unsigned char)(text[i] + k);
        k = key.next(k);
    }
}
inline void SkeletonTextDescramble(const SkeletonTextKey& key, unsigned char* text, size_t length) {
    uint8_t k = key.seed;
    for (size_t i = 0; i < length; ++i) {
        text[i] = (unsigned char)(text[i] - k);
        k = key.next(k);
    }
}
