// MD5, SHA-1, CRC-32 and MurmurHash3 against their published test vectors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/support/bytes/crc32.h"
#include "engine/support/bytes/md5.h"
#include "engine/support/bytes/murmurhash.h"
#include "engine/support/bytes/sha1.h"

namespace {

std::string Hex(const uint8_t* bytes, int n) {
    std::string out;
    char pair[3];
    for (int i = 0; i < n; ++i) {
        snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += pair;
    }
    return out;
}

std::string Md5(const std::string& text) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, text.data(), (uint32_t)text.size());
    MD5Final(&ctx);
    return Hex(ctx.digest, 16);
}

std::string Sha1Digest(const SHA1Context& ctx) {
    uint8_t bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = (uint8_t)(ctx.hash[i / 4] >> (24 - 8 * (i % 4)));
    return Hex(bytes, 20);
}

} // namespace

TEST(DigestMd5, Rfc1321TestSuite) {
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5(c.text), c.digest) << '"' << c.text << '"';
}

TEST(DigestMd5, PiecewiseInputMatchesOneCall) {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += (char)(i * 7);
    for (uint32_t piece : {1u, 3u, 63u, 64u, 65u, 500u}) {
        MD5_CTX ctx;
        MD5Init(&ctx);
        for (size_t at = 0; at < text.size(); at += piece)
            MD5Update(&ctx, text.data() + at, (uint32_t)std::min<size_t>(piece, text.size() - at));
        MD5Final(&ctx);
        EXPECT_EQ(Hex(ctx.digest, 16), Md5(text)) << piece;
    }
}

TEST(DigestSha1, Rfc3174TestVectors) {
    const std::string eighty = "0123456701234567012345670123456701234567012345670123456701234567";
    const struct {
        std::string text;
        int repeat;
        uint32_t piece; // bytes per SHA1Input call
        const char* digest;
    } cases[] = {
        {"abc", 1, 3, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1, 56,
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"a", 1000000, 1, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {eighty, 10, 64, "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
        {"", 1, 0, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    };
    for (const auto& c : cases) {
        SHA1Context ctx;
        SHA1Reset(&ctx);
        for (int i = 0; i < c.repeat; ++i)
            SHA1Input(&ctx, c.text.data(), (uint32_t)c.text.size());
        ASSERT_EQ(SHA1Result(&ctx), 1);
        EXPECT_EQ(Sha1Digest(ctx), c.digest) << c.text << " x" << c.repeat;
        // A second result neither pads again nor changes the digest.
        EXPECT_EQ(SHA1Result(&ctx), 1);
        EXPECT_EQ(Sha1Digest(ctx), c.digest);
    }
}

TEST(DigestSha1, InputAfterTheResultCorrupts) {
    SHA1Context ctx;
    SHA1Reset(&ctx);
    SHA1Input(&ctx, "abc", 3);
    ASSERT_EQ(SHA1Result(&ctx), 1);
    SHA1Input(&ctx, "abc", 0); // nothing to add: no effect
    EXPECT_EQ(ctx.corrupted, 0);
    SHA1Input(&ctx, "d", 1);
    EXPECT_EQ(ctx.corrupted, 1);
    EXPECT_EQ(SHA1Result(&ctx), 0);

    SHA1Reset(&ctx); // a reset starts afresh
    SHA1Input(&ctx, "abc", 3);
    ASSERT_EQ(SHA1Result(&ctx), 1);
    EXPECT_EQ(Sha1Digest(ctx), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(DigestCrc, KnownValuesAndOverloadsAgree) {
    InitFastCRC();
    EXPECT_TRUE(CheckFastCRC());
    InitFastCRC();
    EXPECT_TRUE(CheckFastCRC());

    EXPECT_EQ(CalcCRC("abc"), 0xCADBBE3Du);
    EXPECT_EQ(CalcCRC("123456789"), ~0xCBF43926u);
    EXPECT_EQ(CalcCRC_string("123456789"), ~0xCBF43926u);
    EXPECT_EQ(CalcCRC((const void*)"123456789", 9), ~0xCBF43926u);
    EXPECT_EQ(CalcCRC((const void*)"12345678", 8), CalcCRC("12345678")); // even length

    EXPECT_EQ(CalcCRC((const void*)"abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(CalcCRC((const void*)"abc", -4), 0xFFFFFFFFu);
    EXPECT_EQ(CalcCRC((const void*)"abc", 0, 0x1234u), 0x1234u);
    EXPECT_EQ(CalcCRC_string(nullptr), 0xFFFFFFFFu);

    const uint8_t one[4] = {1, 0, 0, 0};
    EXPECT_EQ(CalcCRC(1), CalcCRC(one, 4));
    const uint8_t big[8] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(CalcCRC((uint64_t)0x0102030405060708ull), CalcCRC(big, 8));

    // Continuing from a register gives the same as one pass.
    EXPECT_EQ(CalcCRC("6789", CalcCRC("12345")), CalcCRC("123456789"));
    EXPECT_EQ(CalcCRC((const void*)"789", 3, CalcCRC((const void*)"123456", 6)), ~0xCBF43926u);
}

// Byte ranges of every length and alignment against the register computed
// bit by bit: eight bytes at a time must give what one byte at a time gives.
TEST(DigestCrc, RangesMatchTheBitwiseRegister) {
    InitFastCRC();
    auto bitwise = [](const uint8_t* p, int n, uint32_t r) {
        for (int i = 0; i < n; ++i) {
            r ^= p[i];
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        }
        return r;
    };
    uint8_t bytes[64];
    for (int i = 0; i < 64; ++i)
        bytes[i] = (uint8_t)(i * 37 + 11);
    for (int offset = 0; offset < 8; ++offset)
        for (int n = 0; n <= 40; ++n) {
            EXPECT_EQ(CalcCRC(bytes + offset, n), bitwise(bytes + offset, n, 0xFFFFFFFFu))
                << offset << " " << n;
            EXPECT_EQ(CalcCRC(bytes + offset, n, 0x12345678u), bitwise(bytes + offset, n, 0x12345678u));
        }
    const double key = 3.25;
    EXPECT_EQ(CalcCRC(&key, 8), bitwise(reinterpret_cast<const uint8_t*>(&key), 8, 0xFFFFFFFFu));
}

TEST(DigestMurmur, PublishedVectors) {
    const struct {
        const char* bytes;
        int n;
        uint32_t seed;
        uint32_t hash;
    } cases[] = {
        {"", 0, 0, 0},
        {"", 0, 1, 0x514E28B7u},
        {"", 0, 0xFFFFFFFFu, 0x81F16F39u},
        {"\0\0\0\0", 4, 0, 0x2362F9DEu},
        {"\xFF\xFF\xFF\xFF", 4, 0, 0x76293B50u},
        {"\x21\x43\x65\x87", 4, 0, 0xF55B516Bu},
        {"\x21\x43\x65\x87", 4, 0x5082EDEEu, 0x2362F9DEu},
        {"\x21\x43\x65", 3, 0, 0x7E4A8634u},
        {"\x21\x43", 2, 0, 0xA0F7B07Au},
        {"\x21", 1, 0, 0x72661CF4u},
        {"aaaa", 4, 0x9747B28Cu, 0x5A97808Au},
        {"Hello, world!", 13, 0x9747B28Cu, 0x24884CBAu},
        {"The quick brown fox jumps over the lazy dog", 43, 0x9747B28Cu, 0x2FA826CDu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(murmurhash(c.bytes, c.n, c.seed), c.hash) << c.n << " bytes";
}
