// MurmurHash3, x86 32-bit form: the hash of the engine's text-keyed maps.
#pragma once

#include <cstdint>

// Hash of n bytes with the given seed; blocks are read as little-endian words.
uint32_t murmurhash(const void* bytes, int n, uint32_t seed);
