// SHA-1 (RFC 3174): the 80 rounds are unrolled, one line per round.
#include "engine/support/bytes/sha1.h"

namespace {

inline uint32_t Rotl(uint32_t v, int s) {
    return (v << s) | (v >> (32 - s));
}

} // namespace

#define SHA1_CH(b, c, d) (((b) & (c)) | (~(b) & (d)))
#define SHA1_PARITY(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJ(b, c, d) (((b) & (c)) | ((b) & (d)) | ((c) & (d)))
#define SHA1ROUND(f, k, a, b, c, d, e, t)                                                                    \
    e += Rotl(a, 5) + f(b, c, d) + (k) + w[t];                                                               \
    b = Rotl(b, 30)

void SHA1ProcessMessageBlock(SHA1Context* context) {
    uint32_t w[80];
    const uint8_t* m = context->block;
    for (int t = 0; t < 16; ++t)
        w[t] = ((uint32_t)m[t * 4] << 24) | ((uint32_t)m[t * 4 + 1] << 16) | ((uint32_t)m[t * 4 + 2] << 8) |
               (uint32_t)m[t * 4 + 3];
    for (int t = 16; t < 80; ++t)
        w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = context->hash[0], b = context->hash[1], c = context->hash[2], d = context->hash[3],
             e = context->hash[4];

    SHA1ROUND(SHA1_CH, 0x5A827999u, a, b, c, d, e, 0);
    SHA1ROUND(SHA1_CH, 0x5A827999u, e, a, b, c, d, 1);
    SHA1ROUND(SHA1_CH, 0x5A827999u, d, e, a, b, c, 2);
    SHA1ROUND(SHA1_CH, 0x5A827999u, c, d, e, a, b, 3);
    SHA1ROUND(SHA1_CH, 0x5A827999u, b, c, d, e, a, 4);
    SHA1ROUND(SHA1_CH, 0x5A827999u, a, b, c, d, e, 5);
    SHA1ROUND(SHA1_CH, 0x5A827999u, e, a, b, c, d, 6);
    SHA1ROUND(SHA1_CH, 0x5A827999u, d, e, a, b, c, 7);
    SHA1ROUND(SHA1_CH, 0x5A827999u, c, d, e, a, b, 8);
    SHA1ROUND(SHA1_CH, 0x5A827999u, b, c, d, e, a, 9);
    SHA1ROUND(SHA1_CH, 0x5A827999u, a, b, c, d, e, 10);
    SHA1ROUND(SHA1_CH, 0x5A827999u, e, a, b, c, d, 11);
    SHA1ROUND(SHA1_CH, 0x5A827999u, d, e, a, b, c, 12);
    SHA1ROUND(SHA1_CH, 0x5A827999u, c, d, e, a, b, 13);
    SHA1ROUND(SHA1_CH, 0x5A827999u, b, c, d, e, a, 14);
    SHA1ROUND(SHA1_CH, 0x5A827999u, a, b, c, d, e, 15);
    SHA1ROUND(SHA1_CH, 0x5A827999u, e, a, b, c, d, 16);
    SHA1ROUND(SHA1_CH, 0x5A827999u, d, e, a, b, c, 17);
    SHA1ROUND(SHA1_CH, 0x5A827999u, c, d, e, a, b, 18);
    SHA1ROUND(SHA1_CH, 0x5A827999u, b, c, d, e, a, 19);

    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, a, b, c, d, e, 20);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, e, a, b, c, d, 21);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, d, e, a, b, c, 22);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, c, d, e, a, b, 23);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, b, c, d, e, a, 24);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, a, b, c, d, e, 25);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, e, a, b, c, d, 26);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, d, e, a, b, c, 27);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, c, d, e, a, b, 28);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, b, c, d, e, a, 29);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, a, b, c, d, e, 30);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, e, a, b, c, d, 31);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, d, e, a, b, c, 32);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, c, d, e, a, b, 33);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, b, c, d, e, a, 34);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, a, b, c, d, e, 35);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, e, a, b, c, d, 36);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, d, e, a, b, c, 37);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, c, d, e, a, b, 38);
    SHA1ROUND(SHA1_PARITY, 0x6ED9EBA1u, b, c, d, e, a, 39);

    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, a, b, c, d, e, 40);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, e, a, b, c, d, 41);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, d, e, a, b, c, 42);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, c, d, e, a, b, 43);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, b, c, d, e, a, 44);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, a, b, c, d, e, 45);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, e, a, b, c, d, 46);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, d, e, a, b, c, 47);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, c, d, e, a, b, 48);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, b, c, d, e, a, 49);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, a, b, c, d, e, 50);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, e, a, b, c, d, 51);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, d, e, a, b, c, 52);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, c, d, e, a, b, 53);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, b, c, d, e, a, 54);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, a, b, c, d, e, 55);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, e, a, b, c, d, 56);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, d, e, a, b, c, 57);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, c, d, e, a, b, 58);
    SHA1ROUND(SHA1_MAJ, 0x8F1BBCDCu, b, c, d, e, a, 59);

    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, a, b, c, d, e, 60);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, e, a, b, c, d, 61);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, d, e, a, b, c, 62);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, c, d, e, a, b, 63);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, b, c, d, e, a, 64);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, a, b, c, d, e, 65);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, e, a, b, c, d, 66);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, d, e, a, b, c, 67);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, c, d, e, a, b, 68);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, b, c, d, e, a, 69);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, a, b, c, d, e, 70);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, e, a, b, c, d, 71);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, d, e, a, b, c, 72);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, c, d, e, a, b, 73);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, b, c, d, e, a, 74);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, a, b, c, d, e, 75);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, e, a, b, c, d, 76);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, d, e, a, b, c, 77);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, c, d, e, a, b, 78);
    SHA1ROUND(SHA1_PARITY, 0xCA62C1D6u, b, c, d, e, a, 79);

    context->hash[0] += a;
    context->hash[1] += b;
    context->hash[2] += c;
    context->hash[3] += d;
    context->hash[4] += e;
    context->blockIndex = 0;
}

#undef SHA1_CH
#undef SHA1_PARITY
#undef SHA1_MAJ
#undef SHA1ROUND

void SHA1Reset(SHA1Context* context) {
    context->hash[0] = 0x67452301u;
    context->hash[1] = 0xEFCDAB89u;
    context->hash[2] = 0x98BADCFEu;
    context->hash[3] = 0x10325476u;
    context->hash[4] = 0xC3D2E1F0u;
    context->lengthLow = context->lengthHigh = 0;
    context->blockIndex = 0;
    context->computed = 0;
    context->corrupted = 0;
}

void SHA1Input(SHA1Context* context, const void* bytes, uint32_t n) {
    if (n == 0) return;
    if (context->computed || context->corrupted) {
        context->corrupted = 1;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; i < n; ++i) {
        context->block[context->blockIndex++] = in[i];
        context->lengthLow += 8;
        if (context->lengthLow == 0 && ++context->lengthHigh == 0) {
            context->corrupted = 1; // message longer than 2^64 bits
            return;
        }
        if (context->blockIndex == 64) SHA1ProcessMessageBlock(context);
    }
}

void SHA1PadMessage(SHA1Context* context) {
    // No room for the 8-byte length after the 0x80: finish this block first.
    context->block[context->blockIndex++] = 0x80;
    if (context->blockIndex > 56) {
        while (context->blockIndex < 64)
            context->block[context->blockIndex++] = 0;
        SHA1ProcessMessageBlock(context);
    }
    while (context->blockIndex < 56)
        context->block[context->blockIndex++] = 0;
    for (int i = 0; i < 4; ++i) {
        context->block[56 + i] = (uint8_t)(context->lengthHigh >> (24 - 8 * i));
        context->block[60 + i] = (uint8_t)(context->lengthLow >> (24 - 8 * i));
    }
    SHA1ProcessMessageBlock(context);
}

int SHA1Result(SHA1Context* context) {
    if (context->corrupted) return 0;
    if (!context->computed) {
        SHA1PadMessage(context);
        context->computed = 1;
    }
    return 1;
}

void SHA1Hex(const SHA1Context* context, char out[41]) {
    static const char kDigits[] = "0123456789abcdef";
    for (int word = 0; word < 5; ++word)
        for (int i = 0; i < 8; ++i)
            out[8 * word + i] = kDigits[(context->hash[word] >> (28 - 4 * i)) & 15];
    out[40] = '\0';
}
