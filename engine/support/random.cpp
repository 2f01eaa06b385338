// WELL512 with the engine's own tempering mask (0xDA442D20).
#include "engine/support/random.h"

#include <array>
#include <cstring>

static constexpr std::array<uint32_t, 16> kLoadState = {0x26,   0xA2,   0x237,  0x762,  0x1842, 0x4F5D,
                                                        0x351,  0xAFB,  0x2402, 0x75BC, 0x809F, 0xA42C,
                                                        0x1844, 0x4F64, 0x368,  0xB46};
static std::array<uint32_t, 16> s_state = kLoadState;
uint32_t g_nRandSeed = 0;
int32_t g_RndIndex = 0;

void Random_Reset() {
    s_state = kLoadState;
    g_nRandSeed = 0;
    g_RndIndex = 0;
}

uint32_t InitRandom(uint32_t seed) {
    g_nRandSeed = seed;
    uint32_t v = seed;
    for (uint32_t& word : s_state) {
        v = (v * 214013u + 2531011u) >> 16;
        word = v;
    }
    g_RndIndex = 0;
    return seed;
}

uint32_t OvRandom() {
    uint32_t i = (uint32_t)g_RndIndex;
    uint32_t a = s_state[i];
    uint32_t c = s_state[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s_state[(i + 9) & 15];
    c ^= c >> 11;
    uint32_t n = b ^ c;
    s_state[i] = n;
    uint32_t m = (n << 5) & 0xDA442D20u;
    i = (i + 15) & 15;
    g_RndIndex = (int32_t)i;
    uint32_t z = s_state[i];
    uint32_t r = z ^ (z << 2) ^ c ^ (c << 28) ^ (b << 18) ^ m;
    s_state[i] = r;
    return r;
}

uint32_t iOvRandom() {
    return OvRandom() & 0x7FFFFFFFu;
}

double fOvRandom(double x) {
    double r = (double)OvRandom() * 2.3283064365386963e-10;
    return x == 1.0 ? r : r * x;
}

uint32_t OvRandom(int32_t n) {
    uint32_t modulus = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    uint32_t r = OvRandom();
    return modulus == 0 ? 0 : r % modulus;
}

void GetRndState(RndState& out) {
    memcpy(out.state, s_state.data(), sizeof s_state);
    out.index = g_RndIndex;
    out.seed = g_nRandSeed;
}

void SetRndState(const RndState& in) {
    memcpy(s_state.data(), in.state, sizeof s_state);
    g_RndIndex = in.index & 15;
    g_nRandSeed = in.seed;
}
