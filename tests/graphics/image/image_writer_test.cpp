// Image writing: PNG files written into a temporary save area and read back,
// a failed write that leaves the file it would have replaced, and BMP files
// built in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/image/image_writer.h"
#include "engine/host/engine_services.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/common/temp_save_area.h"
#include "tests/graphics/image/image_files.h"

namespace {

using imagetest::Bytes;

class ImageWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_area.emplace("image_writer", "data");
        m_area->SetGameFile("game/game.ios");
    }
    void TearDown() override {
        Engine_ResetForTests();
        m_area.reset();
    }
    Bytes SaveFile(const std::string& name) const { return imagetest::ReadBytes(m_area->SaveArea() + name); }
    std::optional<testsupport::TempSaveArea> m_area;
};

TEST_F(ImageWriterTest, WritePNG32RoundTripsThroughTheReaderIntoNewFolders) {
    const int sizes[][2] = {{1, 1}, {37, 23}};
    for (const auto& size : sizes) {
        const Bytes pixels = imagetest::MakePixels(
            size[0], size[1], [](int x, int y, int c) { return (x * 41 + y * 13 + c * 97 + x * y) % 256; });
        const std::string name = "shots/day " + std::to_string(size[0]) + "/screen.png";
        ASSERT_TRUE(WritePNG32(name.c_str(), pixels.data(), size[0], size[1]));
        const Bytes file = SaveFile(name);
        ASSERT_GT(file.size(), 33u);
        EXPECT_EQ(file[24], 8); // bit depth
        EXPECT_EQ(file[25], 6); // RGBA
        EXPECT_EQ(file[28], 0); // not interlaced
        int w = 0, h = 0;
        const unsigned char* back = ReadPNGFile(file.data(), unsigned(file.size()), &w, &h, false);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(w, size[0]);
        EXPECT_EQ(h, size[1]);
        EXPECT_EQ(Bytes(back, back + pixels.size()), pixels);
        FreePNGFile();
    }
}

TEST_F(ImageWriterTest, FailedWritesReturnFalseAndKeepWhatWasSaved) {
    const std::string old = "old bytes";
    ASSERT_TRUE(LoadSave::WriteFile("keep.png", old.data(), int(old.size())));
    const Bytes pixels(16, 0x7F);
    imagetest::ConsoleLines lines;
    // libpng refuses a zero width when the header is written.
    EXPECT_FALSE(WritePNG32("keep.png", pixels.data(), 0, 4));
    EXPECT_TRUE(lines.Has("[write_png_file] Error during writing header\n"));
    EXPECT_EQ(SaveFile("keep.png"), Bytes(old.begin(), old.end()));

    // No pixels, no name, or a name the save area refuses: false, silently.
    const size_t before = lines.Count();
    EXPECT_FALSE(WritePNG32("keep.png", nullptr, 2, 2));
    EXPECT_FALSE(WritePNG32(nullptr, pixels.data(), 2, 2));
    EXPECT_FALSE(WritePNG32("../outside.png", pixels.data(), 2, 2));
    EXPECT_EQ(lines.Count(), before);
    EXPECT_EQ(SaveFile("keep.png"), Bytes(old.begin(), old.end()));
    EXPECT_FALSE(std::filesystem::exists(m_area->DataHome() / "outside.png"));
}

uint32_t Word(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

TEST(CreateBMP, HeaderRowsBottomUpPaddedToFourBytes) {
    // 3 x 2 pixels of 4 bytes: rows of 9 bytes padded to 12, the fourth byte
    // of each pixel left out.
    const Bytes pixels =
        imagetest::MakePixels(3, 2, [](int x, int y, int c) { return y * 100 + x * 10 + c; });
    int size = 0;
    unsigned char* bmp = CreateBMP(pixels.data(), 3, 2, &size, 4);
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(size, 54 + 12 * 2);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    const uint32_t fields[][2] = {{2, 78}, {6, 0},   {10, 54}, {14, 40}, {18, 3}, {22, 2},
                                  {30, 0}, {34, 24}, {38, 0},  {42, 0},  {46, 0}, {50, 0}};
    for (const auto& f : fields)
        EXPECT_EQ(Word(bmp + f[0]), f[1]) << "offset " << f[0];
    EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);  // planes
    EXPECT_EQ(bmp[28] | bmp[29] << 8, 24); // bits per pixel
    const Bytes rows(bmp + 54, bmp + size);
    EXPECT_EQ(rows, (Bytes{100, 101, 102, 110, 111, 112, 120, 121, 122, 0, 0, 0, // the last source row first
                           0,   1,   2,   10,  11,  12,  20,  21,  22,  0, 0, 0}));
    MemoryManager::Free(bmp);

    // Three-byte pixels are taken as they are; a width of 4 needs no padding.
    const Bytes packed(4 * 3, 9);
    bmp = CreateBMP(packed.data(), 4, 1, &size, 3);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(size, 54 + 12);
    EXPECT_EQ(Bytes(bmp + 54, bmp + size), Bytes(12, 9));
    MemoryManager::Free(bmp);

    // Pixels that overlap (a stride below 3), negative sizes and no pixels
    // are refused.
    size = 5;
    EXPECT_EQ(CreateBMP(packed.data(), 4, 1, &size, 2), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(CreateBMP(packed.data(), -1, 1, &size, 3), nullptr);
    EXPECT_EQ(CreateBMP(nullptr, 1, 1, &size, 3), nullptr);
}

} // namespace
