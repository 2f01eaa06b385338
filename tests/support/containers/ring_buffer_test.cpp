// The single-producer, single-consumer byte ring.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "engine/support/containers/ring_buffer.h"

TEST(RingBuffer, HoldsOneByteLessThanItsCapacityAndWrapsInOrder) {
    OvRingBuffer ring(8);
    uint8_t in[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(ring.Write(in, 10), 7u);
    EXPECT_EQ(ring.LengthFree(), 0u);
    EXPECT_EQ(ring.LengthUsed(), 7u);
    EXPECT_EQ(ring.Write(in, 1), 0u);

    uint8_t out[10] = {};
    ASSERT_EQ(ring.Read(out, 5), 5u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{0, 1, 2, 3, 4}));

    uint8_t more[4] = {10, 11, 12, 13};
    EXPECT_EQ(ring.Write(more, 4), 4u);
    EXPECT_EQ(ring.m_writeIndex, 3); // went round the end of the storage
    EXPECT_EQ(ring.LengthUsed(), 6u);

    ASSERT_EQ(ring.Read(out, 10), 6u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{5, 6, 10, 11, 12, 13}));
    EXPECT_EQ(ring.LengthUsed(), 0u);
    EXPECT_EQ(ring.LengthFree(), 7u);
}

TEST(RingBuffer, EmptyOrZeroCapacityRingReadsNothing) {
    uint8_t byte = 1;
    OvRingBuffer ring(8);
    EXPECT_EQ(ring.Read(&byte, 1), 0u);

    OvRingBuffer none(0);
    EXPECT_EQ(none.Write(&byte, 1), 0u);
    EXPECT_EQ(none.Read(&byte, 1), 0u);
    EXPECT_EQ(none.LengthUsed(), 0u);
    EXPECT_EQ(none.LengthFree(), 0u);
}

TEST(RingBuffer, ProducerAndConsumerThreadsKeepEveryByteInOrder) {
    constexpr size_t kTotal = 200000;
    OvRingBuffer ring(61); // a size that does not divide the chunk sizes
    std::thread producer([&] {
        uint8_t chunk[37];
        size_t sent = 0;
        while (sent < kTotal) {
            size_t n = std::min(sizeof(chunk), kTotal - sent);
            for (size_t i = 0; i < n; ++i)
                chunk[i] = uint8_t((sent + i) * 7);
            size_t done = 0;
            while (done < n) {
                done += ring.Write(chunk + done, n - done);
                std::this_thread::yield();
            }
            sent += n;
        }
    });

    size_t received = 0, wrong = 0;
    uint8_t buffer[23];
    while (received < kTotal) {
        size_t n = ring.Read(buffer, sizeof(buffer));
        for (size_t i = 0; i < n; ++i)
            if (buffer[i] != uint8_t((received + i) * 7)) ++wrong;
        received += n;
        if (n == 0) std::this_thread::yield();
    }
    producer.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(ring.LengthUsed(), 0u);
}
