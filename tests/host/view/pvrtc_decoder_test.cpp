// PVRTC decoding of hand-made blocks, the PVR header checks, and the upload
// into a real texture of an offscreen GL context, read back.
#include "engine/host/view/pvrtc_decoder.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/host/view/gl_surface.h"

namespace {

using Pixel = std::array<int, 4>;

// Colour words: A and B both opaque. Red is 5 bits in both; blue is 4 bits
// in A (max 15) and 5 in B.
constexpr uint32_t kRedA = 0x8000u | (31u << 10);
constexpr uint32_t kBlueA = 0x8000u | (15u << 1);
constexpr uint32_t kRedB = 0x80000000u | (31u << 26);
constexpr uint32_t kBlueB = 0x80000000u | (31u << 16);
constexpr uint32_t kBlackA = 0x8000u;
constexpr uint32_t kBlackB = 0x80000000u;

void PutBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t colour) {
    for (int i = 0; i < 4; ++i) {
        data[8 * index + i] = (uint8_t)(modulation >> (8 * i));
        data[8 * index + 4 + i] = (uint8_t)(colour >> (8 * i));
    }
}

// Data of a width x height image whose blocks are all the same.
std::vector<uint8_t> Uniform(bool twoBit, int width, int height, uint32_t modulation, uint32_t colour) {
    std::vector<uint8_t> data(PVRTCDataSize(twoBit, width, height));
    for (size_t i = 0; i < data.size() / 8; ++i)
        PutBlock(data, i, modulation, colour);
    return data;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& data, bool twoBit, int width, int height) {
    std::vector<uint8_t> out((size_t)width * height * 4, 0xCD);
    EXPECT_EQ(PVRTDecompressPVRTC(data.data(), twoBit, width, height, out.data()), (int)data.size());
    return out;
}

Pixel At(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const uint8_t* p = &rgba[4 * ((size_t)y * width + x)];
    return {p[0], p[1], p[2], p[3]};
}

TEST(PVRTCDecoder, DataSizes) {
    struct Case {
        bool twoBit;
        int width, height;
        size_t bytes;
    };
    for (const Case& c : {Case{false, 8, 8, 32},
                          {false, 16, 16, 128},
                          {false, 4, 4, 32},
                          {false, 1, 1, 32},
                          {false, 64, 8, 256},
                          {true, 16, 8, 32},
                          {true, 32, 32, 256},
                          {true, 2, 2, 32},
                          {false, 12, 8, 0},
                          {false, 8, 0, 0},
                          {false, -8, 8, 0},
                          {true, 16, 6, 0}}) {
        EXPECT_EQ(PVRTCDataSize(c.twoBit, c.width, c.height), c.bytes)
            << (c.twoBit ? "2" : "4") << " bpp " << c.width << "x" << c.height;
    }
    uint8_t out[4] = {1, 2, 3, 4};
    EXPECT_EQ(PVRTDecompressPVRTC(out, 0, 12, 8, out), 0);
    EXPECT_EQ(out[0], 1) << "nothing written for a bad size";
}

TEST(PVRTCDecoder, EqualColoursGiveAFlatImageWhateverTheModulation) {
    for (bool twoBit : {false, true}) {
        for (uint32_t modulation : {0x00000000u, 0xFFFFFFFFu, 0x1B6C93E4u}) {
            const uint32_t colour = kRedA | kRedB | (modulation & 1); // mode bit varies too
            const auto image = Decode(Uniform(twoBit, 32, 16, modulation, colour), twoBit, 32, 16);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 32; ++x)
                    ASSERT_EQ(At(image, 32, x, y), (Pixel{255, 0, 0, 255}))
                        << (twoBit ? "2" : "4") << " bpp, modulation " << std::hex << modulation << " at "
                        << x << "," << y;
        }
    }
}

TEST(PVRTCDecoder, ModulationSelectsAndMixesTheColours) {
    struct Case {
        bool twoBit;
        uint32_t modulation;
        bool modeBit;
        Pixel expected; // every pixel (colour A red, colour B blue)
    };
    const Case cases[] = {
        {false, 0x00000000u, false, {255, 0, 0, 255}},  // 0: A
        {false, 0xFFFFFFFFu, false, {0, 0, 255, 255}},  // 3: B
        {false, 0x55555555u, false, {159, 0, 95, 255}}, // 1: 3/8 of B
        {false, 0xAAAAAAAAu, false, {95, 0, 159, 255}}, // 2: 5/8 of B
        {false, 0x55555555u, true, {127, 0, 127, 255}}, // 1 with the mode bit: half
        {false, 0xAAAAAAAAu, true, {127, 0, 127, 0}},   // 2 with the mode bit: half, punched through
        {true, 0x00000000u, false, {255, 0, 0, 255}},   // 2 bpp, one bit a pixel: A
        {true, 0xFFFFFFFFu, false, {0, 0, 255, 255}},   //                          B
    };
    for (const Case& c : cases) {
        const int width = c.twoBit ? 16 : 8;
        const uint32_t colour = kRedA | kBlueB | (c.modeBit ? 1u : 0u);
        const auto image = Decode(Uniform(c.twoBit, width, 8, c.modulation, colour), c.twoBit, width, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(At(image, width, x, y), c.expected)
                    << "modulation " << std::hex << c.modulation << " mode " << c.modeBit << " at "
                    << std::dec << x << "," << y;
    }
}

TEST(PVRTCDecoder, TwoBitAveragingLayouts) {
    // Stored values (pixels with x + y even): rows 0 and 2 hold 3, rows 1 and
    // 3 hold 0. Bit 0 and bit 20 choose the layout that the unstored pixel
    // (1, 0) averages over: left and right give B, above and below give A.
    struct Case {
        uint32_t modulation;
        Pixel unstored;
    };
    const Case cases[] = {
        {0x00FF00FEu, {127, 0, 127, 255}}, // both directions
        {0x00EF00FFu, {0, 0, 255, 255}},   // horizontal
        {0x00FF00FFu, {255, 0, 0, 255}},   // vertical
    };
    for (const Case& c : cases) {
        const auto image = Decode(Uniform(true, 16, 8, c.modulation, kRedA | kBlueB | 1u), true, 16, 8);
        EXPECT_EQ(At(image, 16, 1, 0), c.unstored) << std::hex << c.modulation;
        EXPECT_EQ(At(image, 16, 0, 0), (Pixel{0, 0, 255, 255})) << "stored 3: B";
        EXPECT_EQ(At(image, 16, 1, 1), (Pixel{255, 0, 0, 255})) << "stored 0: A";
    }
}

TEST(PVRTCDecoder, BlocksSitInMortonOrderAndBlendBetweenCentres) {
    // One red block among black ones; its centre pixel is pure red and the
    // colour fades towards the neighbouring centres.
    struct Case {
        int width, height;
        int blockX, blockY;
        size_t index; // the block's position in the data
    };
    for (const Case& c : {Case{16, 8, 2, 1, 5}, Case{8, 16, 0, 2, 4}, Case{16, 16, 2, 3, 13}}) {
        std::vector<uint8_t> data = Uniform(false, c.width, c.height, 0, kBlackA | kBlackB);
        PutBlock(data, c.index, 0, kRedA | kRedB);
        const auto image = Decode(data, false, c.width, c.height);
        const int cx = c.blockX * 4 + 2, cy = c.blockY * 4 + 2;
        EXPECT_EQ(At(image, c.width, cx, cy), (Pixel{255, 0, 0, 255})) << c.width << "x" << c.height;
        EXPECT_EQ(At(image, c.width, cx + 2, cy), (Pixel{127, 0, 0, 255})) << "half way to the next centre";
        EXPECT_EQ(At(image, c.width, cx + 4, cy), (Pixel{0, 0, 0, 255})) << "the next centre";
    }
}

TEST(PVRTCDecoder, ImagesBelowTheMinimumAreCutFromTwoByTwoBlocks) {
    const auto image = Decode(Uniform(true, 2, 2, 0, kRedA | kBlueB), true, 2, 2);
    ASSERT_EQ(image.size(), 16u);
    EXPECT_EQ(At(image, 2, 1, 1), (Pixel{255, 0, 0, 255}));
}

// --- PVR files -----------------------------------------------------------------------

void PutU32(std::vector<uint8_t>& file, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        file[at + i] = (uint8_t)(v >> (8 * i));
}

std::vector<uint8_t> PVRFile(int width, int height, uint32_t bitCount, uint32_t colour,
                             const char* tag = "PVR!") {
    const bool twoBit = bitCount == 2;
    std::vector<uint8_t> data = Uniform(twoBit, width, height, 0, colour);
    std::vector<uint8_t> file(52 + data.size(), 0);
    PutU32(file, 0, 52);
    PutU32(file, 4, (uint32_t)height);
    PutU32(file, 8, (uint32_t)width);
    PutU32(file, 20, (uint32_t)data.size());
    PutU32(file, 24, bitCount);
    memcpy(&file[44], tag, 4);
    memcpy(&file[52], data.data(), data.size());
    return file;
}

PVRHeaderResult Read(const std::vector<uint8_t>& file, size_t length, PVRFileInfo* info = nullptr) {
    // An exact-length heap copy, so that a read past the end is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[length > 0 ? length : 1]);
    memcpy(copy.get(), file.data(), length);
    PVRFileInfo scratch{};
    return PVRReadHeader(copy.get(), length, info != nullptr ? info : &scratch, nullptr);
}

TEST(PVRHeader, ReadsAValidFile) {
    const auto file = PVRFile(32, 16, 2, kRedA | kRedB);
    PVRFileInfo info{};
    ASSERT_EQ(Read(file, file.size(), &info), PVRHeaderResult::Ok);
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 16);
    EXPECT_TRUE(info.do2bitMode);
    EXPECT_EQ(info.dataOffset, 52u);
    EXPECT_EQ(info.dataSize, 128u);
}

TEST(PVRHeader, CutOrLyingHeadersAreRefused) {
    const auto good = PVRFile(16, 16, 4, kRedA | kRedB);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    for (const Case& c : {Case{"header size 0", 0, 0},
                          {"header size past the end", 0, 4096},
                          {"width 0", 8, 0},
                          {"width 12", 8, 12},
                          {"height 2^31", 4, 0x80000000u},
                          {"size needs more data than the file holds", 8, 1u << 30}}) {
        auto file = good;
        PutU32(file, c.at, c.value);
        EXPECT_EQ(Read(file, file.size()), PVRHeaderResult::Invalid) << c.what;
    }
    // Every cut of a valid file: never Ok, never a read past the end.
    for (size_t length = 0; length < good.size(); ++length) {
        const PVRHeaderResult result = Read(good, length);
        ASSERT_NE(result, PVRHeaderResult::Ok) << length;
        ASSERT_EQ(result, length < 48 ? PVRHeaderResult::NotPVR : PVRHeaderResult::Invalid) << length;
    }
    EXPECT_EQ(Read(PVRFile(16, 16, 4, 0, "PVR?"), good.size()), PVRHeaderResult::NotPVR);
}

// --- the upload, on an offscreen context ---------------------------------------------

class PVRUpload : public ::testing::Test {
protected:
    void SetUp() override {
        m_surface = GLSurface::CreateHeadless(4, 4);
        if (m_surface == nullptr) GTEST_SKIP() << "no surfaceless EGL context";
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
    }
    void TearDown() override {
        if (m_surface != nullptr) glDeleteTextures(1, &m_texture);
        delete m_surface;
    }
    // The bound texture's level 0 with its size.
    static std::vector<uint8_t> Level0(int* width, int* height) {
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
        std::vector<uint8_t> pixels((size_t)*width * *height * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    GLSurface* m_surface = nullptr;
    GLuint m_texture = 0;
};

TEST_F(PVRUpload, DecodesIntoTheBoundTexture) {
    const auto file = PVRFile(16, 8, 4, kRedA | kBlueB);
    ASSERT_TRUE(GLUploadPVRTTexture(0, 0, file.data(), file.size()));
    int width = 0, height = 0;
    const auto pixels = Level0(&width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    for (int i = 0; i < width * height; ++i)
        ASSERT_EQ(At(pixels, width, i % width, i / width), (Pixel{255, 0, 0, 255})) << i;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(PVRUpload, NoTagOrABadHeaderLeavesTheTextureUnchanged) {
    const std::vector<uint8_t> green(4 * 4 * 4, 0);
    std::vector<uint8_t> start(green);
    for (size_t i = 1; i < start.size(); i += 4)
        start[i] = 255;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, start.data());

    auto untagged = PVRFile(16, 8, 4, kRedA | kRedB, "RAW ");
    auto lying = PVRFile(16, 8, 4, kRedA | kRedB);
    PutU32(lying, 8, 64); // wider than the data
    for (const auto* file : {&untagged, &lying}) {
        EXPECT_FALSE(GLUploadPVRTTexture(16, 8, file->data(), file->size()));
        int width = 0, height = 0;
        EXPECT_EQ(Level0(&width, &height), start);
        EXPECT_EQ(width, 4);
    }
}

} // namespace
