// The GIF reader: transparency and a first image smaller than the screen on
// files ImageMagick makes; a hand-made file whose first image has its own
// colour map and indices past it; broken and image-less files.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/image/image_decoders.h"
#include "tests/graphics/image/image_files.h"

namespace {

using imagetest::Bytes;

Bytes Decode(const Bytes& file, int* w, int* h) {
    return imagetest::DecodeWith(ReadGIFFile, file, w, h);
}

TEST(GIFReader, TransparentIndexAndSmallFirstImageAtItsOffset) {
    if (!imagetest::HaveConvert()) return;
    imagetest::TempFolder folder;
    const std::string clear = folder / "clear.gif", small = folder / "small.gif";
    ASSERT_TRUE(imagetest::Convert("-size 4x3 xc:none -fill blue -draw 'point 1 1' -fill '#00ff00' -draw "
                                   "'point 2 2' " +
                                   clear));
    ASSERT_TRUE(imagetest::Convert("-size 3x2 xc:red -page 8x6+2+3 " + small));

    int w = 0, h = 0;
    Bytes pixels = Decode(imagetest::ReadBytes(clear), &w, &h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 3);
    for (int i = 0; i < 12; ++i) {
        const uint8_t* p = &pixels[size_t(i) * 4];
        SCOPED_TRACE(i);
        if (i == 5)
            EXPECT_EQ(Bytes(p, p + 4), (Bytes{0, 0, 255, 255}));
        else if (i == 10)
            EXPECT_EQ(Bytes(p, p + 4), (Bytes{0, 255, 0, 255}));
        else
            EXPECT_EQ(p[3], 0);
    }

    // The 3 x 2 image sits at (2, 3) of the 8 x 6 screen; the rest of the
    // screen is transparent black.
    pixels = Decode(imagetest::ReadBytes(small), &w, &h);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t* p = &pixels[size_t(y * 8 + x) * 4];
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 5;
            EXPECT_EQ(Bytes(p, p + 4), inside ? (Bytes{255, 0, 0, 255}) : Bytes(4, 0)) << x << "," << y;
        }
}

// A 3 x 1 screen with a global map (black, white) whose first image has its
// own map (red, green), the transparent index 1, and the raster 0, 1, 3
// (LZW, minimum code size 2: clear, 0, 1, 3, end).
Bytes LocalMapGIF() {
    return Bytes{'G',  'I',  'F',  '8',  '9', 'a', 3, 0, 1, 0,    0x80, 0, 0, // screen, global map of 2
                 0,    0,    0,    255,  255, 255,                            // black, white
                 0x21, 0xF9, 4,    0x01, 0,   0,   1, 0,                      // transparent index 1
                 0x2C, 0,    0,    0,    0,   3,   0, 1, 0, 0x80,             // image 3 x 1, own map of 2
                 255,  0,    0,    0,    255, 0,                              // red, green
                 2,    2,    0x44, 0x56, 0,                                   // the raster
                 0x3B};
}

TEST(GIFReader, OwnColourMapFirstAndIndicesPastTheMapStayClear) {
    int w = 0, h = 0;
    EXPECT_EQ(Decode(LocalMapGIF(), &w, &h), (Bytes{255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 1);
}

TEST(GIFReader, BrokenForeignAndImagelessFilesGiveNull) {
    const Bytes good = LocalMapGIF();
    const struct {
        const char* name;
        Bytes bytes;
        bool logged;
    } cases[] = {
        {"cut in the raster", Bytes(good.begin(), good.end() - 4), true},
        {"not a GIF", Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0}, false},
        {"no image", Bytes{'G', 'I', 'F', '8', '9', 'a', 3, 0, 1, 0, 0, 0, 0, 0x3B}, true},
        {"empty", Bytes{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        imagetest::ConsoleLines lines;
        imagetest::ExpectRefused(ReadGIFFile, c.bytes);
        EXPECT_EQ(lines.Has("ReadGIF :: a GIF error occured\n"), c.logged);
    }
}

} // namespace
