// 32-bit bitmaps: construction from colours, gradients, rectangles and
// platform bitmaps; key-colour removal, boundary colours and edge smoothing;
// alpha operations, stretching, bounding boxes; the way back to a platform
// bitmap and saving as PNG.
#include "engine/graphics/bitmap/bitmap32.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/bitmap/platform_bitmap.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF00u; // opaque green, the key colour in these fixtures

uint32_t At(CBitmap32& b, int x, int y) {
    return b.Pixels()[y * b.GetWidth() + x];
}

// A w x h 32-bit platform bitmap of the given words, row by row.
std::unique_ptr<TBitmap> Platform32(int w, int h, const std::vector<uint32_t>& words) {
    auto b = std::make_unique<TBitmap>();
    b->SetWidth(w);
    b->SetHeight(h);
    memcpy(b->LockBits(0, nullptr, nullptr), words.data(), words.size() * 4);
    return b;
}

// A w x h bitmap of one word.
std::unique_ptr<CBitmap32> Filled(int w, int h, uint32_t word) {
    auto source = Platform32(w, h, std::vector<uint32_t>((size_t)w * h, word));
    return std::make_unique<CBitmap32>(source.get(), false, false, 0);
}

struct Box {
    float left, top, right, bottom;
    bool operator==(const Box&) const = default;
};
Box BoxOf(CBitmap32& b) {
    tagOvRECT* r = b.BoundingBox();
    const Box box = {r->left, r->top, r->right, r->bottom};
    MemoryManager::Free(r);
    return box;
}

TEST(Bitmap32, ColourBitmapsAreOpaqueAndAtLeastOnePixel) {
    CBitmap32 tiny(0, -5, 0x000000FFu);
    EXPECT_TRUE(tiny.i_valid);
    EXPECT_EQ(tiny.GetWidth(), 1);
    EXPECT_EQ(tiny.GetHeight(), 1);
    EXPECT_EQ(tiny.GetData()->length, 4);
    EXPECT_EQ(At(tiny, 0, 0), 0xFFFF0000u) << "pure red in engine form";

    CBitmap32 b(3, 2, 0x00332211u);
    EXPECT_EQ(b.GetData()->length, 24);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.Pixels()[i], 0xFF112233u);

    // A size whose byte length does not fit is refused.
    CBitmap32 huge(100000, 100000, 0);
    EXPECT_FALSE(huge.i_valid);
    EXPECT_EQ(huge.GetData()->arr, nullptr);
}

TEST(Bitmap32, PlatformBitmapsConvertOpaqueOrKeepingAlpha) {
    // 24-bit rows: bytes b0, b1, b2 become 0xFF b2 b1 b0.
    TBitmap rgb;
    rgb.SetPixelFormat(6);
    rgb.SetWidth(2);
    rgb.SetHeight(1);
    const unsigned char bytes[6] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    memcpy(rgb.LockBits(0, nullptr, nullptr), bytes, 6);
    CBitmap32 fromRgb(&rgb, false, false);
    ASSERT_TRUE(fromRgb.i_valid);
    EXPECT_EQ(At(fromRgb, 0, 0), 0xFF302010u);
    EXPECT_EQ(At(fromRgb, 1, 0), 0xFF605040u);

    auto half = Platform32(2, 1, {0x80112233u, 0x00445566u});
    CBitmap32 opaque(half.get(), false, false);
    CBitmap32 opaqueToo(0, half.get(), false, false);
    CBitmap32 kept(half.get(), false, false, 0);
    CBitmap32 keptToo(half.get(), false, false, true);
    CBitmap32 notKept(half.get(), false, false, false);
    for (CBitmap32* b : {&opaque, &opaqueToo, &notKept}) {
        EXPECT_EQ(At(*b, 0, 0), 0xFF112233u);
        EXPECT_EQ(At(*b, 1, 0), 0xFF445566u);
    }
    for (CBitmap32* b : {&kept, &keptToo}) {
        EXPECT_EQ(At(*b, 0, 0), 0x80112233u);
        EXPECT_EQ(At(*b, 1, 0), 0x00445566u);
    }

    // Null bitmaps and formats other than 24 and 32 bits give invalid bitmaps.
    TBitmap grey;
    grey.SetPixelFormat(3);
    grey.SetWidth(4);
    grey.SetHeight(4);
    grey.LockBits(0, nullptr, nullptr);
    EXPECT_FALSE(CBitmap32(&rgb, false, false, 0).i_valid) << "alpha is kept from 32-bit bitmaps only";
    EXPECT_FALSE(CBitmap32(&grey, false, false).i_valid);
    EXPECT_FALSE(CBitmap32(nullptr, false, false).i_valid);
    EXPECT_FALSE(CBitmap32(nullptr, true, true, 0).i_valid);
}

TEST(Bitmap32, RemovingTheBackgroundClearsEveryKeyPixel) {
    // White in the bottom-left corner: white inside the image goes too.
    const uint32_t W = 0xFFFFFFFFu, R = 0xFF0000FFu;
    auto image = Platform32(3, 3, {W, R, W, R, W, R, W, R, W});
    CBitmap32 b(image.get(), true, false);
    for (int i : {0, 2, 4, 6, 8})
        EXPECT_EQ(b.Pixels()[i] >> 24, 0u) << i;
    for (int i : {1, 3, 5, 7})
        EXPECT_EQ(b.Pixels()[i], R) << i;
    // Without removal, smoothing does nothing.
    EXPECT_EQ(CBitmap32(image.get(), false, true).Pixels()[4], W);
}

TEST(Bitmap32, ALonePixelColoursItsNeighboursAndSmoothingFadesIt) {
    const uint32_t P = 0xFF123456u;
    std::vector<uint32_t> words(25, kKey);
    words[2 * 5 + 2] = P;
    auto image = Platform32(5, 5, words);

    CBitmap32 removed(image.get(), true, false);
    EXPECT_EQ(At(removed, 2, 2), P);
    for (auto [x, y] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}})
        EXPECT_EQ(At(removed, x, y), P & 0x00FFFFFFu) << x << "," << y;
    for (auto [x, y] : {std::pair{1, 1}, {3, 3}, {0, 0}})
        EXPECT_EQ(At(removed, x, y), kKey & 0x00FFFFFFu) << x << "," << y;

    // The scan meets seven transparent neighbours while the pixel's alpha is
    // still at least 32: 255 - 7 x 32 = 31.
    CBitmap32 smoothed(image.get(), true, true);
    EXPECT_EQ(At(smoothed, 2, 2), (31u << 24) | (P & 0x00FFFFFFu));
    EXPECT_EQ(At(smoothed, 1, 2) >> 24, 0u);
}

TEST(Bitmap32, AlphaOperations) {
    auto b = Filled(4, 3, 0xFF808080u);
    b->SetAlpha(0x1C0);
    EXPECT_EQ(At(*b, 3, 2), 0xC0808080u);

    // The source's grey level caps the alpha over the overlap only.
    CBitmap32 grey(2, 2, 0x00302010u); // grey (0x10 + 0x20 + 0x30) / 3 = 0x20
    auto target = Filled(3, 3, 0xFF000000u);
    target->SetAlphaFromBitmap(&grey);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(At(*target, x, y) >> 24, x < 2 && y < 2 ? 0x20u : 0xFFu) << x << "," << y;
    // A smaller alpha stays.
    auto faint = Filled(1, 1, 0x05000000u);
    faint->SetAlphaFromBitmap(&grey);
    EXPECT_EQ(At(*faint, 0, 0), 0x05000000u);
    faint->SetAlphaFromBitmap(nullptr);
}

TEST(Bitmap32, StretchTakesNearestPixelsAndRefusesNegativeSizes) {
    std::vector<uint32_t> words(16);
    for (int i = 0; i < 16; ++i)
        words[i] = 0xFF000000u | (uint32_t)i;
    auto source = Platform32(4, 4, words);
    CBitmap32 b(source.get(), false, false, 0);
    b.Stretch(2, 2);
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.GetData()->length, 16);
    EXPECT_EQ(At(b, 0, 0) & 0xFF, 0u);
    EXPECT_EQ(At(b, 1, 0) & 0xFF, 2u);
    EXPECT_EQ(At(b, 0, 1) & 0xFF, 8u);
    EXPECT_EQ(At(b, 1, 1) & 0xFF, 10u);

    b.Stretch(-2, 3);
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.GetData()->length, 16);
    b.Stretch(0, 3);
    EXPECT_TRUE(b.i_valid);
    EXPECT_EQ(b.GetData()->length, 0);
    EXPECT_EQ(b.GetHeight(), 3);
}

TEST(Bitmap32, BoundingBoxOfThePresentPixels) {
    auto clear = Filled(8, 8, 0x00FFFFFFu);
    EXPECT_EQ(BoxOf(*clear), (Box{7, 7, 0, 0}));
    clear->Pixels()[5 * 8 + 3] = 0x01000000u;
    EXPECT_EQ(BoxOf(*clear), (Box{3, 5, 3, 5}));
    clear->Pixels()[1 * 8 + 6] = 0xFF000000u;
    EXPECT_EQ(BoxOf(*clear), (Box{3, 1, 6, 5}));
    CBitmap32 invalid(nullptr, false, false);
    EXPECT_EQ(BoxOf(invalid), (Box{0, 0, 0, 0}));
}

TEST(Bitmap32, RectanglesInsideTheSourceOnly) {
    std::vector<uint32_t> words(12);
    for (int i = 0; i < 12; ++i)
        words[i] = (uint32_t)i;
    auto platform = Platform32(4, 3, words);
    CBitmap32 source(platform.get(), false, false, 0);

    CBitmap32 part(&source, 1, 1, 3, 2);
    ASSERT_TRUE(part.i_valid);
    EXPECT_EQ(At(part, 0, 0), 5u);
    EXPECT_EQ(At(part, 2, 1), 11u);
    EXPECT_TRUE(CBitmap32(&source, 4, 3, 0, 0).i_valid);

    struct Rect {
        int x, y, w, h;
    };
    for (Rect r : {Rect{2, 0, 3, 1},
                   {0, 1, 1, 3},
                   {-1, 0, 2, 2},
                   {0, -1, 2, 2},
                   {3, 0, -2, 1},
                   {0, 2, 1, -1},
                   {1, 0, INT32_MAX, 1}}) {
        CBitmap32 refused(&source, r.x, r.y, r.w, r.h);
        EXPECT_FALSE(refused.i_valid) << r.x << "," << r.y << "," << r.w << "," << r.h;
        EXPECT_EQ(refused.GetWidth(), 0);
    }
    EXPECT_FALSE(CBitmap32(nullptr, 0, 0, 1, 1).i_valid);
}

TEST(Bitmap32, GradientsByKind) {
    const unsigned from = 0x000000u, to = 0x0000FFu; // black to red
    auto red = [](CBitmap32& b, int x, int y) { return (int)(At(b, x, y) >> 16 & 0xFF); };
    CBitmap32 horizontal(4, 2, from, to, 0);
    EXPECT_EQ(red(horizontal, 0, 1), 0);
    EXPECT_EQ(red(horizontal, 2, 0), 128); // rint(127.5)
    EXPECT_EQ(red(horizontal, 3, 0), 191);
    EXPECT_EQ(At(horizontal, 3, 0) >> 24, 0xFFu);
    CBitmap32 vertical(2, 4, from, to, 1);
    EXPECT_EQ(red(vertical, 1, 1), 64);
    CBitmap32 rectangle(5, 5, from, to, 2);
    EXPECT_EQ(red(rectangle, 0, 3), 0);
    EXPECT_EQ(red(rectangle, 2, 2), 204); // 2 / 2.5
    CBitmap32 ellipse(9, 9, from, to, 3);
    EXPECT_EQ(red(ellipse, 0, 0), 0);
    EXPECT_EQ(red(ellipse, 4, 4), 170); // the last ellipse that holds the centre is j = 3 of 4.5
    CBitmap32 doubleHorizontal(4, 1, from, to, 4);
    EXPECT_EQ(red(doubleHorizontal, 0, 0), red(doubleHorizontal, 3, 0));
    EXPECT_EQ(red(doubleHorizontal, 1, 0), 128);
    CBitmap32 doubleVertical(1, 4, from, to, 5);
    EXPECT_EQ(red(doubleVertical, 0, 2), 128);
    CBitmap32 unknown(2, 2, to, to, 9);
    EXPECT_EQ(At(unknown, 1, 1), 0xFF000000u);
    EXPECT_EQ(Graphics_Bitmap32::Color_Merge(0xFF102030u, 0x00302010u, 0.25), 0x00182028u);
}

TEST(Bitmap32, BackToAPlatformBitmapAndCopies) {
    auto platform = Platform32(3, 2, {1, 2, 3, 4, 5, 6});
    CBitmap32 source(platform.get(), false, false, 0);
    std::unique_ptr<IBitmap> back(source.CreateBitmap32());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPixelFormat(), 7);
    EXPECT_EQ(back->GetWidth(), 3);
    EXPECT_EQ(memcmp(back->LockBits(0, nullptr, nullptr), source.Pixels(), 24), 0);
    CBitmap32 invalid(nullptr, false, false);
    EXPECT_EQ(invalid.CreateBitmap32(), nullptr);

    CBitmap32 copy(&source);
    EXPECT_NE(copy.Pixels(), source.Pixels());
    EXPECT_EQ(memcmp(copy.Pixels(), source.Pixels(), 24), 0);
    copy.Assign(&invalid);
    EXPECT_FALSE(copy.i_valid);
    copy.Assign(&source);
    EXPECT_EQ(At(copy, 2, 1), 6u);
    copy.__Free();
    EXPECT_FALSE(copy.i_valid);
    EXPECT_EQ(copy.GetData()->length, 0);
}

TEST(Bitmap32, SavesAPNGWithEachWordsLowByteFirst) {
    std::vector<std::string> lines;
    static std::vector<std::string>* s_lines = &lines;
    g_pConsoleListener = [](bool, const char* text) { s_lines->emplace_back(text); };
    const std::string path = testing::TempDir() + "bitmap32_save.png";
    auto platform = Platform32(2, 1, {0xFF112233u, 0x80445566u});
    CBitmap32 b(platform.get(), false, false, 0);
    ASSERT_TRUE(b.SaveToFile(path.c_str()));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 2u);
    image.format = PNG_FORMAT_RGBA;
    unsigned char pixels[8];
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels, 0, nullptr));
    const unsigned char expected[8] = {0x33, 0x22, 0x11, 0xFF, 0x66, 0x55, 0x44, 0x80};
    EXPECT_EQ(memcmp(pixels, expected, 8), 0);
    remove(path.c_str());

    EXPECT_FALSE(b.SaveToFile("/nonexistent-folder/x.png"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "[write_png_file] File /nonexistent-folder/x.png could not be opened for writing\n");
    CBitmap32 invalid(nullptr, false, false);
    EXPECT_FALSE(invalid.SaveToFile(path.c_str()));
    g_pConsoleListener = nullptr;
}

} // namespace
