// MD5 message digest (RFC 1321), for the script digest builtins and buffers.
// Plain functions over a caller-owned context; any thread, one context per thread.
#pragma once

#include <cstdint>

struct MD5_CTX {
    uint32_t count[2];  // message length in bits: low word, high word
    uint32_t state[4];  // A, B, C, D
    uint8_t buffer[64]; // input not yet transformed
    uint8_t digest[16]; // result of MD5Final
};

// Starts a digest: bit count 0, A..D at their initial values.
void MD5Init(MD5_CTX* context);
// Adds n bytes, transforming each full 64-byte block.
void MD5Update(MD5_CTX* context, const void* bytes, uint32_t n);
// Pads, transforms the last block and leaves the 16-byte digest in context->digest.
void MD5Final(MD5_CTX* context);
// The 16 digest bytes of a finished context, each "%02x": 32 lower-case
// hexadecimal digits and a terminating zero.
void MD5Hex(const MD5_CTX* context, char out[33]);
