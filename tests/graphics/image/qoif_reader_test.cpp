// The QOI variant's reader: each chunk kind on hand-made files, runs and
// reads that stop at the ends, refused headers, the packed form with its
// damaged and mismatched streams, and round trips through the fixture
// writer's encoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/image/image_decoders.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/graphics/image/image_files.h"
#include "tools/datafile/qoif_writer.h"

namespace {

using imagetest::Bytes;

// A "fioq" header of the given size followed by chunk bytes.
Bytes File(int width, int height, const Bytes& chunks, const char* tag = "fioq") {
    Bytes out(tag, tag + 4);
    for (int v : {width & 255, width >> 8, height & 255, height >> 8, 0, 0, 0, 0})
        out.push_back(uint8_t(v));
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

Bytes Decode(const Bytes& file, int* w, int* h) {
    return imagetest::DecodeWith(ReadQOIFFile, file, w, h);
}

Bytes Repeat(const Bytes& pixel, size_t times) {
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

TEST(QOIFReader, ChunksMakeTheirPixels) {
    const struct {
        const char* name;
        Bytes file;
        int width, height;
        Bytes pixels;
    } cases[] = {
        // A full colour, an index hit at that colour's hash, a small delta.
        {"colour, index, delta",
         {0x66, 0x69, 0x6F, 0x71, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x0A, 0x14, 0x1E,
          0x28, 0x28, 0x9B},
         3,
         1,
         {0x0A, 0x14, 0x1E, 0x28, 0x0A, 0x14, 0x1E, 0x28, 0x0B, 0x12, 0x1D, 0x28}},
        // The longest run: (8191 + 33) pixels of the starting colour.
        {"long run", File(8224, 1, {0x7F, 0xFF}), 8224, 1, Repeat({0, 0, 0, 255}, 8224)},
        // 110: red +1, green -1, blue -8; 1110: red -16, green +15, blue -1,
        // alpha -16 (wrapping); 1111: green and alpha replaced; a run of 2
        // that stops at the last pixel.
        {"deltas, channels, run at the end",
         File(4, 1, {0xC1, 0xF8, 0xE8, 0x3F, 0xF0, 0xF5, 0xAA, 0xBB, 0x41}),
         4,
         1,
         {1, 255, 248, 255, 241, 14, 247, 239, 241, 0xAA, 247, 0xBB, 241, 0xAA, 247, 0xBB}},
        // Index entries start at zero; runs do not store.
        {"first index", File(2, 1, {0x00, 0x40}), 2, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
        // Data that ends inside a chunk: the pixels made so far, the rest
        // transparent black.
        {"cut inside a chunk",
         File(3, 1, {0x9B, 0xFF, 0x0A}),
         3,
         1,
         {1, 0xFE, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"cut inside a long run", File(2, 1, {0x60}), 2, 1, Bytes(8, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        EXPECT_EQ(Decode(c.file, &w, &h), c.pixels);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST(QOIFReader, RefusedHeadersGiveNullAndMinusOne) {
    const Bytes chunks = {0x7F, 0xFF, 0x7F, 0xFF}, header = File(1, 1, {});
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"short header", Bytes(header.begin(), header.begin() + 11)},
        {"other tag", File(1, 1, chunks, "qoif")},
        {"zero width", File(0, 5, chunks)},
        {"zero height", File(5, 0, chunks)},
        // More pixels than 4 chunk bytes can make (8224 a pair).
        {"more pixels than the data can hold", File(8224 * 2 + 1, 1, chunks)},
        {"largest size, no data", File(65535, 65535, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        imagetest::ExpectRefused(ReadQOIFFile, c.file);
    }
    int w = 0, h = 0;
    EXPECT_EQ(ReadQOIFFile(nullptr, 100, &w, &h, false), nullptr);

    // The header read takes the sizes without looking at the tag, but never
    // reads past the data.
    const Bytes other = File(300, 2, {}, "abcd");
    EXPECT_TRUE(ReadQOIFFileHeader(other.data(), 8, &w, &h, false));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(ReadQOIFFileHeader(other.data(), 7, &w, &h, false));
    EXPECT_EQ(w, -1);
}

// Images of a few kinds: few colours with long runs, noise near a colour
// (small deltas), full noise with alpha (whole-channel chunks).
Bytes RandomImage(uint32_t seed, int width, int height) {
    std::mt19937 random(seed);
    const int kind = int(seed % 3);
    Bytes out;
    uint8_t base[4] = {uint8_t(random()), uint8_t(random()), uint8_t(random()), 255};
    for (int i = 0; i < width * height; ++i) {
        if (kind == 0 && random() % 50 == 0)
            for (uint8_t& b : base)
                b = uint8_t(random() % 4 * 85);
        for (int c = 0; c < 4; ++c) {
            uint8_t v = base[c];
            if (kind == 1) v = uint8_t(v + int(random() % 33) - 16);
            if (kind == 2) v = uint8_t(random());
            out.push_back(v);
        }
    }
    return out;
}

TEST(QOIFReader, EncodedImagesComeBackPlainAndPacked) {
    const int sizes[][2] = {{1, 1}, {7, 5}, {64, 64}, {300, 40}, {10000, 1}};
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        const int* size = sizes[seed % 5];
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Bytes image = RandomImage(seed, size[0], size[1]);
        for (const Bytes& file :
             {EncodeQOIF(image.data(), size[0], size[1]), EncodePackedQOIF(image.data(), size[0], size[1])}) {
            int w = 0, h = 0;
            ASSERT_EQ(Decode(file, &w, &h), image);
            EXPECT_EQ(w, size[0]);
            EXPECT_EQ(h, size[1]);
        }
    }
}

// Packed files whose stream or stated sizes disagree with the header give
// null and leave no block behind.
TEST(QOIFReader, DamagedOrMismatchedPackedFilesGiveNullWithoutLeaks) {
    const Bytes image = RandomImage(2, 40, 40), small = RandomImage(5, 8, 8);
    const Bytes good = EncodePackedQOIF(image.data(), 40, 40);
    const Bytes plain = EncodeQOIF(image.data(), 40, 40);
    auto withWord = [](Bytes file, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = uint8_t(v >> (8 * i));
        return file;
    };
    Bytes damaged = good;
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 16; ++i)
        damaged[i] ^= 0x5A;
    // An inner 40 x 40 file under a header that says 20 x 80 (as many
    // pixels) and one that says 4 x 4 (fewer: its buffer would overflow).
    Bytes otherShape = good, smaller = good;
    otherShape[4] = 20, otherShape[5] = 0, otherShape[6] = 80, otherShape[7] = 0;
    smaller[4] = 4, smaller[6] = 4;
    const Bytes smallPacked = EncodePackedQOIF(small.data(), 8, 8);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"damaged stream", damaged},
        {"cut stream", Bytes(good.begin(), good.begin() + good.size() - 20)},
        {"inner file of another shape", otherShape},
        {"inner file larger than the header", smaller},
        {"stated size too small", withWord(good, 8, uint32_t(plain.size() - 1))},
        {"stated size too large", withWord(good, 8, uint32_t(plain.size() + 1))},
        {"stated size past what the pixels can need", withWord(smallPacked, 8, 0xFFFFFFF0u)},
        {"stated size below a header", withWord(smallPacked, 8, 11)},
        {"nothing after the header", Bytes(good.begin(), good.begin() + 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t inUse = MemoryManager::m_InUse;
        imagetest::ExpectRefused(ReadQOIFFile, c.file);
        EXPECT_EQ(MemoryManager::m_InUse, inUse);
    }
    int w = 0, h = 0;
    EXPECT_EQ(Decode(good, &w, &h), image);
}

} // namespace
