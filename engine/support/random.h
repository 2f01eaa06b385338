// The script random generator: one WELL512 state of 16 words, seedable, savable.
// Main thread only (input playback and rollback save and restore it).
#pragma once

#include <cstdint>

struct RndState {
    uint32_t state[16];
    int32_t index;
    uint32_t seed;
};

// Seeds the state (v = (v * 214013 + 2531011) >> 16 per word); returns the seed.
uint32_t InitRandom(uint32_t seed);
// The next 32-bit value.
uint32_t OvRandom();
// The next value with its top bit cleared.
uint32_t iOvRandom();
// A double in [0, x).
double fOvRandom(double x);
// The next value modulo |n|; n must not be 0 (0 answers 0 here).
uint32_t OvRandom(int32_t n);

void GetRndState(RndState& out);
void SetRndState(const RndState& in);
// Back to the state at load (tests).
void Random_Reset();

extern uint32_t g_nRandSeed;
extern int32_t g_RndIndex;
