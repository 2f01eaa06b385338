// MD5 (RFC 1321): the transform is unrolled, one line per step.
#include "engine/support/bytes/md5.h"

#include <cstring>

namespace {

inline uint32_t Rotl(uint32_t v, int s) {
    return (v << s) | (v >> (32 - s));
}

#define F(x, y, z) (((x) & (y)) | (~(x) & (z)))
#define G(x, y, z) (((x) & (z)) | ((y) & ~(z)))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))
#define MD5STEP(f, w, x, y, z, data, t, s)                                                                   \
    w += f(x, y, z) + (data) + (t);                                                                          \
    w = Rotl(w, s) + (x)

void Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = (uint32_t)block[i * 4] | ((uint32_t)block[i * 4 + 1] << 8) |
               ((uint32_t)block[i * 4 + 2] << 16) | ((uint32_t)block[i * 4 + 3] << 24);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    MD5STEP(F, a, b, c, d, x[0], 0xd76aa478u, 7);
    MD5STEP(F, d, a, b, c, x[1], 0xe8c7b756u, 12);
    MD5STEP(F, c, d, a, b, x[2], 0x242070dbu, 17);
    MD5STEP(F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
    MD5STEP(F, a, b, c, d, x[4], 0xf57c0fafu, 7);
    MD5STEP(F, d, a, b, c, x[5], 0x4787c62au, 12);
    MD5STEP(F, c, d, a, b, x[6], 0xa8304613u, 17);
    MD5STEP(F, b, c, d, a, x[7], 0xfd469501u, 22);
    MD5STEP(F, a, b, c, d, x[8], 0x698098d8u, 7);
    MD5STEP(F, d, a, b, c, x[9], 0x8b44f7afu, 12);
    MD5STEP(F, c, d, a, b, x[10], 0xffff5bb1u, 17);
    MD5STEP(F, b, c, d, a, x[11], 0x895cd7beu, 22);
    MD5STEP(F, a, b, c, d, x[12], 0x6b901122u, 7);
    MD5STEP(F, d, a, b, c, x[13], 0xfd987193u, 12);
    MD5STEP(F, c, d, a, b, x[14], 0xa679438eu, 17);
    MD5STEP(F, b, c, d, a, x[15], 0x49b40821u, 22);

    MD5STEP(G, a, b, c, d, x[1], 0xf61e2562u, 5);
    MD5STEP(G, d, a, b, c, x[6], 0xc040b340u, 9);
    MD5STEP(G, c, d, a, b, x[11], 0x265e5a51u, 14);
    MD5STEP(G, b, c, d, a, x[0], 0xe9b6c7aau, 20);
    MD5STEP(G, a, b, c, d, x[5], 0xd62f105du, 5);
    MD5STEP(G, d, a, b, c, x[10], 0x02441453u, 9);
    MD5STEP(G, c, d, a, b, x[15], 0xd8a1e681u, 14);
    MD5STEP(G, b, c, d, a, x[4], 0xe7d3fbc8u, 20);
    MD5STEP(G, a, b, c, d, x[9], 0x21e1cde6u, 5);
    MD5STEP(G, d, a, b, c, x[14], 0xc33707d6u, 9);
    MD5STEP(G, c, d, a, b, x[3], 0xf4d50d87u, 14);
    MD5STEP(G, b, c, d, a, x[8], 0x455a14edu, 20);
    MD5STEP(G, a, b, c, d, x[13], 0xa9e3e905u, 5);
    MD5STEP(G, d, a, b, c, x[2], 0xfcefa3f8u, 9);
    MD5STEP(G, c, d, a, b, x[7], 0x676f02d9u, 14);
    MD5STEP(G, b, c, d, a, x[12], 0x8d2a4c8au, 20);

    MD5STEP(H, a, b, c, d, x[5], 0xfffa3942u, 4);
    MD5STEP(H, d, a, b, c, x[8], 0x8771f681u, 11);
    MD5STEP(H, c, d, a, b, x[11], 0x6d9d6122u, 16);
    MD5STEP(H, b, c, d, a, x[14], 0xfde5380cu, 23);
    MD5STEP(H, a, b, c, d, x[1], 0xa4beea44u, 4);
    MD5STEP(H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
    MD5STEP(H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
    MD5STEP(H, b, c, d, a, x[10], 0xbebfbc70u, 23);
    MD5STEP(H, a, b, c, d, x[13], 0x289b7ec6u, 4);
    MD5STEP(H, d, a, b, c, x[0], 0xeaa127fau, 11);
    MD5STEP(H, c, d, a, b, x[3], 0xd4ef3085u, 16);
    MD5STEP(H, b, c, d, a, x[6], 0x04881d05u, 23);
    MD5STEP(H, a, b, c, d, x[9], 0xd9d4d039u, 4);
    MD5STEP(H, d, a, b, c, x[12], 0xe6db99e5u, 11);
    MD5STEP(H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
    MD5STEP(H, b, c, d, a, x[2], 0xc4ac5665u, 23);

    MD5STEP(I, a, b, c, d, x[0], 0xf4292244u, 6);
    MD5STEP(I, d, a, b, c, x[7], 0x432aff97u, 10);
    MD5STEP(I, c, d, a, b, x[14], 0xab9423a7u, 15);
    MD5STEP(I, b, c, d, a, x[5], 0xfc93a039u, 21);
    MD5STEP(I, a, b, c, d, x[12], 0x655b59c3u, 6);
    MD5STEP(I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
    MD5STEP(I, c, d, a, b, x[10], 0xffeff47du, 15);
    MD5STEP(I, b, c, d, a, x[1], 0x85845dd1u, 21);
    MD5STEP(I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
    MD5STEP(I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
    MD5STEP(I, c, d, a, b, x[6], 0xa3014314u, 15);
    MD5STEP(I, b, c, d, a, x[13], 0x4e0811a1u, 21);
    MD5STEP(I, a, b, c, d, x[4], 0xf7537e82u, 6);
    MD5STEP(I, d, a, b, c, x[11], 0xbd3af235u, 10);
    MD5STEP(I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
    MD5STEP(I, b, c, d, a, x[9], 0xeb86d391u, 21);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef F
#undef G
#undef H
#undef I
#undef MD5STEP

} // namespace

void MD5Init(MD5_CTX* context) {
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301u;
    context->state[1] = 0xefcdab89u;
    context->state[2] = 0x98badcfeu;
    context->state[3] = 0x10325476u;
}

void MD5Update(MD5_CTX* context, const void* bytes, uint32_t n) {
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    uint32_t used = (context->count[0] >> 3) & 63;
    uint32_t low = context->count[0] + (n << 3);
    if (low < context->count[0]) ++context->count[1];
    context->count[0] = low;
    context->count[1] += n >> 29;

    if (used) {
        uint32_t space = 64 - used;
        if (n < space) {
            memcpy(context->buffer + used, in, n);
            return;
        }
        memcpy(context->buffer + used, in, space);
        Transform(context->state, context->buffer);
        in += space;
        n -= space;
    }
    for (; n >= 64; in += 64, n -= 64)
        Transform(context->state, in);
    memcpy(context->buffer, in, n);
}

void MD5Final(MD5_CTX* context) {
    uint8_t bits[8];
    for (int i = 0; i < 8; ++i)
        bits[i] = (uint8_t)(context->count[i / 4] >> ((i % 4) * 8));

    static const uint8_t kPad[64] = {0x80};
    uint32_t used = (context->count[0] >> 3) & 63;
    uint32_t padLen = used < 56 ? 56 - used : 120 - used;
    MD5Update(context, kPad, padLen);
    MD5Update(context, bits, 8);

    for (int i = 0; i < 16; ++i)
        context->digest[i] = (uint8_t)(context->state[i / 4] >> ((i % 4) * 8));
}

void MD5Hex(const MD5_CTX* context, char out[33]) {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kDigits[context->digest[i] >> 4];
        out[2 * i + 1] = kDigits[context->digest[i] & 15];
    }
    out[32] = '\0';
}
