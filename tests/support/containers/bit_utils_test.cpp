// Integer bit tricks and the plain message buffer's byte-array transfer.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "engine/support/containers/bit_utils.h"
#include "engine/support/bytes/message_buffer.h"

TEST(BitUtils, NextPowerOfTwo) {
    const uint32_t cases[][2] = {{0, 0},
                                 {1, 1},
                                 {2, 2},
                                 {3, 4},
                                 {17, 32},
                                 {32, 32},
                                 {33, 64},
                                 {0x40000001u, 0x80000000u},
                                 {0x80000000u, 0x80000000u}};
    for (auto [in, out] : cases)
        EXPECT_EQ(NextPowerOfTwo(in), out) << in;
}

TEST(BitUtils, FastLog2MatchesTheHighestBitForEveryWidth) {
    EXPECT_EQ(FastLog2(1), 0);
    EXPECT_EQ(FastLog2(1000), 9);
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t p = 1u << bit;
        EXPECT_EQ(FastLog2(p), bit);
        EXPECT_EQ(FastLog2(p | (p - 1)), bit);
        if (bit < 31) {
            uint32_t odd = p + (p >> 1) + 1;
            EXPECT_EQ(FastLog2(odd), std::bit_width(odd) - 1);
        }
    }
    EXPECT_FALSE(IsBigEndian());
}

TEST(MessageBuffer, ByteArraysMoveWholeOrNotAtAll) {
    uint8_t block[8] = {};
    Buffer b{block, sizeof block, 0};
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    b.WriteByteArray(6, src);
    EXPECT_EQ(b.position, 6u);
    b.WriteByteArray(3, src); // would pass the size
    EXPECT_EQ(b.position, 6u);
    EXPECT_EQ(block[6], 0);
    b.WriteByteArray(2, src); // exactly fills it
    EXPECT_EQ(b.position, 8u);
    // A count that would wrap position + n around 32 bits is refused too.
    b.position = 1;
    b.WriteByteArray(0xFFFFFFFFu, src);
    EXPECT_EQ(b.position, 1u);

    uint8_t dst[8];
    std::memset(dst, 0xEE, sizeof dst);
    b.position = 0;
    b.ReadByteArray(6, dst);
    EXPECT_EQ(std::memcmp(dst, src, 6), 0);
    b.ReadByteArray(3, dst + 6);
    EXPECT_EQ(b.position, 6u);
    EXPECT_EQ(dst[6], 0xEE);
    b.ReadByteArray(0xFFFFFFFEu, dst);
    EXPECT_EQ(b.position, 6u);
}
