// The PNG reader on files ImageMagick makes: every colour type and bit depth
// to RGBA, palettes with and without transparency, interlacing, the texture
// scale, the cached decode, the header read and broken files; the box
// filter of the scale.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/gl/textures.h"
#include "engine/graphics/image/image_decoders.h"
#include "tests/graphics/image/image_files.h"

namespace {

using imagetest::Bytes;

class PNGReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ImageDecoders_Reset(); }
    void TearDown() override { ImageDecoders_Reset(); }
    imagetest::TempFolder m_folder;
};

// A 16 x 8 image whose channels vary over the whole range and whose alpha
// takes four values (sources with fewer colours come from the palette
// fixtures below).
Bytes Colourful() {
    return imagetest::MakePixels(16, 8, [](int x, int y, int c) {
        if (c == 3) return (x * y) % 4 == 0 ? 255 : (x + y) % 3 * 100;
        return (x * 37 + y * 91 + c * 53) * (c + 1) % 256;
    });
}

// n colours (some transparent when withAlpha) spread over the image.
Bytes Palette(int n, bool withAlpha) {
    return imagetest::MakePixels(16, 8, [=](int x, int y, int c) {
        const int i = (x + 3 * y) % n;
        if (c == 3) return withAlpha && i % 3 == 1 ? (i % 2 ? 0 : 128) : 255;
        return (i * 47 + c * 90) % 256;
    });
}

// Grey levels and alpha values a grey-with-alpha file can hold.
Bytes GreyAlpha() {
    return imagetest::MakePixels(16, 8, [](int x, int y, int c) {
        const int v = (x * 16 + y * 5) % 256;
        return c == 3 ? (x + y) % 3 * 120 : v;
    });
}

// 16-bit RGBA with values that are not 8-bit ones repeated (the low bytes
// differ), written as raw 16-bit samples.
Bytes Deep() {
    Bytes out;
    for (int i = 0; i < 16 * 8 * 4; ++i) {
        const int v = (i * 2741 + 977) % 65536;
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    return out;
}

struct PNGCase {
    const char* name;
    Bytes (*source)();
    const char* options; // convert options for the PNG written
    int colourType, bitDepth;
    bool tRNS;
};

// What ImageMagick reads from the file as 8-bit RGBA; 16-bit samples are
// scaled to 8 bits rounding to nearest.
Bytes Expected(const std::string& png, int bitDepth) {
    if (bitDepth != 16) return imagetest::MagickPixels(png);
    const Bytes deep = imagetest::MagickPixels(png, "rgba", 16);
    Bytes out;
    for (size_t i = 0; i + 1 < deep.size(); i += 2)
        out.push_back(uint8_t(((deep[i] << 8 | deep[i + 1]) * 255 + 32895) >> 16));
    return out;
}

// The expected pixels are what ImageMagick reads back from the same file.
TEST_F(PNGReaderTest, EveryColourTypeAndDepthDecodesToTheSamePixelsAsImageMagick) {
    if (!imagetest::HaveConvert()) return;
    const PNGCase cases[] = {
        {"grey1", Colourful, "-alpha off -colorspace Gray -define png:color-type=0 -define png:bit-depth=1",
         0, 1, false},
        {"grey2", Colourful, "-alpha off -colorspace Gray -define png:color-type=0 -define png:bit-depth=2",
         0, 2, false},
        {"grey4", Colourful, "-alpha off -colorspace Gray -define png:color-type=0 -define png:bit-depth=4",
         0, 4, false},
        {"grey8", Colourful, "-alpha off -colorspace Gray -define png:color-type=0 -define png:bit-depth=8",
         0, 8, false},
        {"grey16", Deep, "-alpha off -colorspace Gray -define png:color-type=0 -define png:bit-depth=16", 0,
         16, false},
        {"greyalpha8", GreyAlpha, "-define png:color-type=4 -define png:bit-depth=8", 4, 8, false},
        {"greyalpha16", GreyAlpha, "-define png:color-type=4 -define png:bit-depth=16", 4, 16, false},
        {"rgb8", Colourful, "-alpha off -define png:color-type=2 -define png:bit-depth=8", 2, 8, false},
        {"rgb16", Deep, "-alpha off -define png:color-type=2 -define png:bit-depth=16", 2, 16, false},
        {"rgba8", Colourful, "-define png:color-type=6 -define png:bit-depth=8", 6, 8, false},
        {"rgba16", Deep, "-define png:color-type=6 -define png:bit-depth=16", 6, 16, false},
        {"rgba8interlaced", Colourful, "-interlace PNG -define png:color-type=6", 6, 8, false},
        {"palette1", [] { return Palette(2, false); }, "-define png:bit-depth=1 PNG8", 3, 1, false},
        {"palette2", [] { return Palette(4, false); }, "-define png:bit-depth=2 PNG8", 3, 2, false},
        {"palette4", [] { return Palette(13, false); }, "-define png:bit-depth=4 PNG8", 3, 4, false},
        {"palette8", [] { return Palette(40, false); }, "PNG8", 3, 8, false},
        {"palette1trns", [] { return Palette(2, true); }, "-define png:bit-depth=1 PNG8", 3, 1, true},
        {"palette2trns", [] { return Palette(4, true); }, "-define png:bit-depth=2 PNG8", 3, 2, true},
        {"palette4trns", [] { return Palette(13, true); }, "-define png:bit-depth=4 PNG8", 3, 4, true},
        {"palette8trns", [] { return Palette(40, true); }, "PNG8", 3, 8, true},
    };
    for (const PNGCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raw = m_folder / (std::string(c.name) + ".rgba"),
                          png = m_folder / (std::string(c.name) + ".png");
        const Bytes source = c.source();
        imagetest::WriteBytes(raw, source);
        const int depth = source.size() == 16 * 8 * 8 ? 16 : 8;
        std::string options = c.options;
        // A format prefix ("PNG8") goes on the output name.
        const size_t prefix = options.rfind("PNG8");
        const std::string out = prefix == std::string::npos ? png : "PNG8:" + png;
        if (prefix != std::string::npos) options.erase(prefix);
        ASSERT_TRUE(imagetest::Convert("-size 16x8 -depth " + std::to_string(depth) + " rgba:" + raw + " " +
                                       options + " " + out));
        const Bytes file = imagetest::ReadBytes(png);
        ASSERT_GT(file.size(), 33u);
        // The fixture is of the kind the case names.
        ASSERT_EQ(file[25], c.colourType);
        ASSERT_EQ(file[24], c.bitDepth);
        ASSERT_EQ(std::string(file.begin(), file.end()).find("tRNS") != std::string::npos, c.tRNS);

        int w = 0, h = 0;
        const unsigned char* pixels = ReadPNGFile(file.data(), unsigned(file.size()), &w, &h, false);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(w, 16);
        ASSERT_EQ(h, 8);
        const Bytes expected = Expected(png, c.bitDepth);
        ASSERT_EQ(expected.size(), 16u * 8 * 4);
        EXPECT_EQ(Bytes(pixels, pixels + expected.size()), expected);
        if (c.tRNS) {
            // Transparent palette entries stay transparent.
            bool sawClear = false;
            for (size_t i = 3; i < expected.size(); i += 4)
                sawClear = sawClear || pixels[i] == 0;
            EXPECT_TRUE(sawClear);
        }
        FreePNGFile();
    }
}

// Writes a side x height gradient PNG and returns its bytes and pixels.
Bytes GradientPNG(const imagetest::TempFolder& folder, int width, int height, Bytes* pixels) {
    *pixels = imagetest::MakePixels(width, height,
                                    [](int x, int y, int c) { return (x * 3 + y * 5 + c * 70) % 256; });
    const std::string raw = folder / "gradient.rgba", png = folder / "gradient.png";
    imagetest::WriteBytes(raw, *pixels);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (!imagetest::Convert("-size " + size + " -depth 8 rgba:" + raw + " -define png:color-type=6 " + png))
        return {};
    return imagetest::ReadBytes(png);
}

TEST_F(PNGReaderTest, TextureScaleHalvesWhileAboveOneAndOnlyWhenAllowed) {
    if (!imagetest::HaveConvert()) return;
    Bytes source;
    const Bytes file = GradientPNG(m_folder, 256, 256, &source);
    ASSERT_FALSE(file.empty());
    // The expected result: two halvings of the source.
    Bytes half(128 * 128 * 4), quarter(64 * 64 * 4);
    HalfTextureRGBA(128, 128, half.data(), 256, 256, source.data());
    HalfTextureRGBA(64, 64, quarter.data(), 128, 128, half.data());

    g_TextureScale = 4;
    int w = 0, h = 0;
    const unsigned char* pixels = ReadPNGFile(file.data(), unsigned(file.size()), &w, &h, true);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(Bytes(pixels, pixels + quarter.size()), quarter);
    FreePNGFile();

    pixels = ReadPNGFile(file.data(), unsigned(file.size()), &w, &h, false);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(Bytes(pixels, pixels + source.size()), source);
    FreePNGFile();

    // A one-pixel-high image is never halved.
    const Bytes strip = GradientPNG(m_folder, 8, 1, &source);
    ASSERT_NE(ReadPNGFile(strip.data(), unsigned(strip.size()), &w, &h, true), nullptr);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 1);
}

TEST_F(PNGReaderTest, ASecondReadBeforeFreeReturnsTheFirstImage) {
    if (!imagetest::HaveConvert()) return;
    Bytes first, second;
    const Bytes a = GradientPNG(m_folder, 4, 3, &first);
    const Bytes b = GradientPNG(m_folder, 2, 2, &second);
    int w = 0, h = 0;
    const unsigned char* p1 = ReadPNGFile(a.data(), unsigned(a.size()), &w, &h, false);
    const unsigned char* p2 = ReadPNGFile(b.data(), unsigned(b.size()), &w, &h, false);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    // Even data that is no PNG at all.
    EXPECT_EQ(ReadPNGFile("junk", 4, &w, &h, false), p1);
    FreePNGFile();
    p2 = ReadPNGFile(b.data(), unsigned(b.size()), &w, &h, false);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(Bytes(p2, p2 + second.size()), second);
}

TEST_F(PNGReaderTest, BrokenFilesGiveNullAndMinusOneWithTheirMessages) {
    if (!imagetest::HaveConvert()) return;
    Bytes source;
    const Bytes file = GradientPNG(m_folder, 32, 32, &source);
    // Cut inside the image data; a wrong signature; a header claiming an
    // image past the size limits (its CRC left to libpng to check).
    Bytes huge = file;
    huge[16] = 0x7F; // width 0x7F000020
    const struct {
        const char* name;
        Bytes bytes;
        const char* message;
        bool headerReads;
    } cases[] = {
        {"cut", Bytes(file.begin(), file.begin() + file.size() / 2), "ReadPNG :: a PNG error occured\n",
         true},
        {"signature", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "Not a PNG\n", false},
        {"empty", Bytes{}, "Not a PNG\n", false},
        {"huge", huge, "ReadPNG :: a PNG error occured\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        imagetest::ConsoleLines lines;
        int w = 0, h = 0;
        EXPECT_EQ(ReadPNGFile(c.bytes.data(), unsigned(c.bytes.size()), &w, &h, false), nullptr);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        EXPECT_TRUE(lines.Has(c.message));
        w = h = 0;
        EXPECT_EQ(ReadPNGFileHeader(c.bytes.data(), unsigned(c.bytes.size()), &w, &h, false), c.headerReads);
        EXPECT_EQ(w, c.headerReads ? 32 : -1);
    }
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPNGFileHeader(file.data(), unsigned(file.size()), &w, &h, false));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
}

TEST_F(PNGReaderTest, TextureInfoTakesTheSizeFromTheKeptFileOrLeavesTheTexture) {
    if (!imagetest::HaveConvert()) return;
    Bytes source;
    const Bytes file = GradientPNG(m_folder, 12, 7, &source);
    const Bytes cut(file.begin(), file.begin() + 20), other = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    Texture texture;
    texture.format = 11;
    texture.fileData = file.data();
    texture.fileSize = uint32_t(file.size());
    getTextureInfo(&texture);
    EXPECT_EQ(texture.width, 12);
    EXPECT_EQ(texture.height, 7);
    EXPECT_EQ(texture.format, 6u);

    const struct {
        const Bytes* bytes;
        const char* message;
    } cases[] = {{&cut, "getTextureInfo :: a PNG error occured\n"}, {&other, "Not a PNG\n"}};
    for (const auto& c : cases) {
        imagetest::ConsoleLines lines;
        Texture kept;
        kept.width = 3;
        kept.format = 11;
        kept.fileData = c.bytes->data();
        kept.fileSize = uint32_t(c.bytes->size());
        getTextureInfo(&kept);
        EXPECT_EQ(kept.width, 3);
        EXPECT_EQ(kept.format, 11u);
        EXPECT_TRUE(lines.Has(c.message)) << c.message;
    }
}

TEST(HalfTextureRGBA, AveragesFourNeighboursRoundingDownAndWorksInPlace) {
    // 5 x 3 to 2 x 1: steps of 2.5 and 3 source pixels; the last column's
    // and row's neighbours are the edge itself.
    Bytes src = imagetest::MakePixels(5, 3, [](int x, int y, int c) { return x * 10 + y * 50 + c; });
    Bytes dst(2 * 1 * 4);
    HalfTextureRGBA(2, 1, dst.data(), 5, 3, src.data());
    // (0,0): (0+10+50+60)/4 = 30; (1,0): x = 2 -> (20+30+70+80)/4 = 50.
    EXPECT_EQ(dst, (Bytes{30, 31, 32, 33, 50, 51, 52, 53}));
    Bytes one = imagetest::MakePixels(1, 1, [](int, int, int c) { return 9 + c; });
    Bytes out(4);
    HalfTextureRGBA(1, 1, out.data(), 1, 1, one.data()); // the edge stands in for both neighbours
    EXPECT_EQ(out, one);

    Bytes image =
        imagetest::MakePixels(9, 7, [](int x, int y, int c) { return (x * 31 + y * 17 + c * 5) % 256; });
    Bytes copy(4 * 3 * 4);
    HalfTextureRGBA(4, 3, copy.data(), 9, 7, image.data());
    HalfTextureRGBA(4, 3, image.data(), 9, 7, image.data());
    EXPECT_EQ(Bytes(image.begin(), image.begin() + copy.size()), copy);
}

} // namespace
