// SHA-1 message digest (RFC 3174), for the script digest builtins, buffers and
// the WebSocket handshake. The result stays in the context: after SHA1Result
// the digest is hash[0..4], each word written big-endian when turned into bytes.
// Plain functions over a caller-owned context; any thread, one context per thread.
#pragma once

#include <cstdint>

struct SHA1Context {
    uint32_t hash[5];    // H0..H4
    uint32_t lengthLow;  // message length in bits, low word
    uint32_t lengthHigh; // and high word
    uint8_t block[64];   // message block being filled
    int32_t blockIndex;  // bytes in block
    int32_t computed;    // set by SHA1Result
    int32_t corrupted;   // set by input after the result or a length overflow
};

// Starts a digest: H0..H4 at their initial values, everything else 0.
void SHA1Reset(SHA1Context* context);
// Appends n bytes. Input after SHA1Result, into a corrupted context, or past
// 2^64 bits marks the context corrupted and adds nothing more.
void SHA1Input(SHA1Context* context, const void* bytes, uint32_t n);
// Pads the message once and marks it computed; 1, or 0 for a corrupted context.
// Calling it again returns 1 without padding again.
int SHA1Result(SHA1Context* context);
// The padding and the 80-round block function.
void SHA1PadMessage(SHA1Context* context);
void SHA1ProcessMessageBlock(SHA1Context* context);
// H0..H4 of a computed context, each "%08x": 40 lower-case hexadecimal digits
// (the big-endian digest) and a terminating zero.
void SHA1Hex(const SHA1Context* context, char out[41]);
