// The built-in image table: its entries as the program makes them, reading
// it through RomDisk, textures of its entries, and the debug font image
// agreeing with its glyph table.
#include "engine/graphics/bitmap/rom_disk.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/bitmap/builtin_images.h"
#include "engine/graphics/gl/textures.h"
#include "engine/host/engine_services.h"

namespace {

uint32_t Word(const void* p, int at) {
    uint32_t v;
    memcpy(&v, static_cast<const unsigned char*>(p) + at, 4);
    return v;
}

class RomDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        RomDisk::Init(g_RomDisk);
    }
    void TearDown() override { Engine_ResetForTests(); }

    // The alpha of texel (x, y) of a raw entry.
    static int Alpha(int entry, int x, int y) {
        const auto* raw = static_cast<const unsigned char*>(RomDisk::Load(entry));
        const int width = (int)Word(raw, 4);
        return raw[16 + ((size_t)y * width + x) * 4 + 3];
    }
};

TEST_F(RomDiskTest, EntriesAreRawImagesAndAPNG) {
    EXPECT_EQ(Word(g_RomDisk, 0), (uint32_t)kRomDiskEntries);
    int sum = 0;
    for (int i = 0; i < kRomDiskEntries; ++i)
        sum += RomDisk::Size(i);
    EXPECT_EQ(RomDisk::ms_nRomDiskSize, sum);

    struct Raw {
        int entry, width, height;
    };
    std::vector<Raw> raws = {{0, 1, 1}, {kRomDiskDebugFont, kDebugFontWidth, kDebugFontHeight}};
    for (int i = 0; i < kRomDiskShapeCount; ++i)
        raws.push_back({kRomDiskFirstShape + i, kRomDiskShapeSize, kRomDiskShapeSize});
    for (Raw r : raws) {
        SCOPED_TRACE(r.entry);
        const void* raw = RomDisk::Load(r.entry);
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(memcmp(raw, "RAW ", 4), 0);
        EXPECT_EQ(Word(raw, 4), (uint32_t)r.width);
        EXPECT_EQ(Word(raw, 8), (uint32_t)r.height);
        EXPECT_EQ(Word(raw, 12), 0u);
        EXPECT_EQ(RomDisk::Size(r.entry), 16 + r.width * r.height * 4);
    }

    // The cursor decodes as a 32 x 32 PNG with opaque and transparent parts.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, RomDisk::Load(kRomDiskCursor),
                                                 (size_t)RomDisk::Size(kRomDiskCursor)));
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> cursor(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, cursor.data(), 0, nullptr));
    EXPECT_EQ(image.width, (png_uint_32)kRomDiskCursorSize);
    EXPECT_EQ(image.height, (png_uint_32)kRomDiskCursorSize);
    EXPECT_EQ(cursor[(5 * kRomDiskCursorSize + 3) * 4 + 3], 255) << "inside the arrow";
    EXPECT_EQ(cursor[(5 * kRomDiskCursorSize + 28) * 4 + 3], 0) << "beside it";
}

TEST_F(RomDiskTest, NumbersOutsideTheTableAndItsAddressRange) {
    for (int i : {-1, kRomDiskEntries, 1000}) {
        EXPECT_EQ(RomDisk::Load(i), nullptr);
        EXPECT_EQ(RomDisk::Size(i), 0);
    }
    EXPECT_TRUE(RomDisk::MemoryInRomDisk(g_RomDisk));
    EXPECT_TRUE(RomDisk::MemoryInRomDisk(RomDisk::Load(kRomDiskCursor)));
    EXPECT_TRUE(RomDisk::MemoryInRomDisk(g_RomDisk + RomDisk::ms_nRomDiskSize - 1));
    EXPECT_FALSE(RomDisk::MemoryInRomDisk(g_RomDisk + RomDisk::ms_nRomDiskSize));

    // A small table of its own: two entries of 3 and 5 bytes; an empty one.
    int32_t table[7] = {2, 3, 20, 5, 23, 0, 0};
    RomDisk::Init(reinterpret_cast<uint8_t*>(table));
    EXPECT_EQ(RomDisk::ms_nRomDiskSize, 8);
    EXPECT_EQ(RomDisk::Load(1), reinterpret_cast<uint8_t*>(table) + 23);
    int32_t none[1] = {-4};
    RomDisk::Init(reinterpret_cast<uint8_t*>(none));
    EXPECT_EQ(RomDisk::ms_nRomDiskSize, 0);
    EXPECT_EQ(RomDisk::Load(0), nullptr);
}

TEST_F(RomDiskTest, TexturesKeepTheEntryBytes) {
    Texture* font = RomDisk::LoadTexture(kRomDiskDebugFont);
    EXPECT_EQ(font->fileData, RomDisk::Load(kRomDiskDebugFont));
    EXPECT_EQ(font->fileSize, (uint32_t)RomDisk::Size(kRomDiskDebugFont));
    EXPECT_EQ(font->width, kDebugFontWidth);
    EXPECT_EQ(font->height, kDebugFontHeight);
    EXPECT_EQ(font->flags & 0x02u, 0u) << "may be scaled";
    Texture* cursor = RomDisk::LoadTexture(kRomDiskCursor);
    EXPECT_EQ(cursor->width, kRomDiskCursorSize);
    Texture* none = RomDisk::LoadTexture(kRomDiskEntries);
    EXPECT_EQ(none->fileData, nullptr);
    EXPECT_EQ(none->width, 0);
    for (Texture* t : {font, cursor, none})
        Graphics::FreeTexture(t);
}

TEST_F(RomDiskTest, ParticleShapesAreWhiteDistinctAndCentred) {
    std::set<std::string> seen;
    for (int i = 0; i < kRomDiskShapeCount; ++i) {
        SCOPED_TRACE(i);
        const int entry = kRomDiskFirstShape + i;
        const auto* raw = static_cast<const unsigned char*>(RomDisk::Load(entry));
        int most = 0;
        for (int t = 0; t < kRomDiskShapeSize * kRomDiskShapeSize; ++t) {
            const unsigned char* p = raw + 16 + t * 4;
            ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255);
            most = std::max(most, (int)p[3]);
        }
        EXPECT_GT(most, 150);
        EXPECT_EQ(Alpha(entry, 0, 0), 0);
        EXPECT_EQ(Alpha(entry, kRomDiskShapeSize - 1, kRomDiskShapeSize - 1), 0);
        seen.insert(std::string(reinterpret_cast<const char*>(raw), (size_t)RomDisk::Size(entry)));
    }
    EXPECT_EQ(seen.size(), (size_t)kRomDiskShapeCount);
    EXPECT_EQ(Alpha(kRomDiskFirstShape + 1, 32, 32), 255) << "the disk is solid in its middle";
}

TEST_F(RomDiskTest, FontImageDrawsEachGlyphInsideItsTableCell) {
    struct Listed {
        char code;
        FontGlyph glyph;
    };
    for (Listed l : {Listed{' ', {255, 2, 7, 13}},
                     {'0', {0, 17, 11, 13}},
                     {'@', {0, 32, 13, 13}},
                     {'A', {14, 32, 11, 13}},
                     {'a', {11, 65, 9, 14}}}) {
        const FontGlyph g = GeneralFontTable[l.code - kFontFirstCode];
        EXPECT_TRUE(g.x == l.glyph.x && g.y == l.glyph.y && g.width == l.glyph.width &&
                    g.height == l.glyph.height)
            << l.code;
    }
    // Every drawn texel belongs to exactly one cell; every glyph but the
    // space draws something solid.
    std::vector<int> owner(kDebugFontWidth * kDebugFontHeight, -1);
    for (int code = kFontFirstCode + 1; code <= kFontLastCode; ++code) {
        const FontGlyph g = GeneralFontTable[code - kFontFirstCode];
        ASSERT_LE(g.x + g.width, kDebugFontWidth) << code;
        ASSERT_LE(g.y + g.height, kDebugFontHeight) << code;
        int most = 0;
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x) {
                ASSERT_EQ(owner[y * kDebugFontWidth + x], -1)
                    << code << " overlaps " << owner[y * kDebugFontWidth + x];
                owner[y * kDebugFontWidth + x] = code;
                most = std::max(most, Alpha(kRomDiskDebugFont, x, y));
            }
        EXPECT_GT(most, 200) << code;
    }
    for (int y = 0; y < kDebugFontHeight; ++y)
        for (int x = 0; x < kDebugFontWidth; ++x)
            if (owner[y * kDebugFontWidth + x] == -1) {
                ASSERT_EQ(Alpha(kRomDiskDebugFont, x, y), 0) << x << "," << y;
            }
}

} // namespace
