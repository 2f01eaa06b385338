// MurmurHash3_x86_32.
#include "engine/support/bytes/murmurhash.h"

#include <cstring>

static inline uint32_t rotl32(uint32_t x, int r) {
    return (x << r) | (x >> (32 - r));
}

uint32_t murmurhash(const void* bytes, int n, uint32_t seed) {
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    const int blocks = n / 4;
    const uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
    uint32_t h = seed;

    for (int i = 0; i < blocks; ++i) {
        uint32_t k;
        memcpy(&k, data + i * 4, 4); // little-endian host
        k *= c1;
        k = rotl32(k, 15);
        k *= c2;
        h ^= k;
        h = rotl32(h, 13);
        h = h * 5 + 0xe6546b64u;
    }

    const uint8_t* tail = data + blocks * 4;
    uint32_t k = 0;
    switch (n & 3) {
    case 3:
        k ^= (uint32_t)tail[2] << 16;
        [[fallthrough]];
    case 2:
        k ^= (uint32_t)tail[1] << 8;
        [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = rotl32(k, 15);
        k *= c2;
        h ^= k;
    }

    h ^= (uint32_t)n;
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}
