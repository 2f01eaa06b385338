// Image writing: BMP file images in memory and PNG files in the save area.
#include "engine/graphics/bitmap/image_write.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/support/memory/memory_manager.h"
#include "tests/common/temp_save_area.h"

namespace {

uint32_t U32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TEST(CreateBMP, RowsArePaddedAndStoredBottomUp) {
    // 3 x 2 pixels of 4 bytes; the fourth byte of each is not taken.
    std::vector<unsigned char> pixels(3 * 2 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (unsigned char)(i + 1);
    int size = 0;
    unsigned char* file = CreateBMP(pixels.data(), 3, 2, &size, 4);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(size, 54 + 12 * 2);
    EXPECT_EQ(memcmp(file, "BM", 2), 0);
    EXPECT_EQ(U32(file + 2), (uint32_t)size);
    EXPECT_EQ(U32(file + 10), 54u);
    EXPECT_EQ(U32(file + 14), 40u);
    EXPECT_EQ(U32(file + 18), 3u);
    EXPECT_EQ(U32(file + 22), 2u);
    EXPECT_EQ(file[26], 1);
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(U32(file + 30), 0u);
    EXPECT_EQ(U32(file + 34), 24u);
    // The first stored row is the last source row (bytes 13..24).
    const unsigned char bottom[12] = {13, 14, 15, 17, 18, 19, 21, 22, 23, 0, 0, 0};
    const unsigned char top[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 0, 0, 0};
    EXPECT_EQ(memcmp(file + 54, bottom, 12), 0);
    EXPECT_EQ(memcmp(file + 66, top, 12), 0);
    MemoryManager::Free(file);

    // Packed three-byte pixels; a row of 4 pixels needs no padding.
    const unsigned char packed[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    file = CreateBMP(packed, 4, 1, &size, 3);
    EXPECT_EQ(size, 54 + 12);
    EXPECT_EQ(memcmp(file + 54, packed, 12), 0);
    MemoryManager::Free(file);

    // Refused: a negative width, a stride that would read past each pixel's
    // three bytes, and no pixels.
    EXPECT_EQ(CreateBMP(packed, -1, 1, &size, 3), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(CreateBMP(packed, 4, 1, &size, 2), nullptr);
    EXPECT_EQ(CreateBMP(nullptr, 4, 1, &size, 3), nullptr);
}

TEST(WritePNG32, NoPixelsWritesNothing) {
    testsupport::TempSaveArea area("image_write_null");
    EXPECT_FALSE(WritePNG32("none.png", nullptr, 2, 2));
    EXPECT_FALSE(std::filesystem::exists(area.SaveArea() + "none.png"));
}

TEST(WritePNG32, WritesIntoTheSaveAreaMakingItsFolders) {
    testsupport::TempSaveArea area("image_write");
    const unsigned char pixel[4] = {10, 20, 30, 40};
    ASSERT_TRUE(WritePNG32("shots/today/one.png", pixel, 1, 1));
    const std::string path = area.SaveArea() + "shots/today/one.png";
    ASSERT_TRUE(std::filesystem::exists(path));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 1u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(image.format, (png_uint_32)PNG_FORMAT_RGBA) << "8-bit RGBA as written";
    unsigned char read[4];
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, read, 0, nullptr));
    EXPECT_EQ(memcmp(read, pixel, 4), 0);

    // A name outside the save area is refused; a failed encoding (a zero
    // width) keeps an existing file as it was.
    const auto written = std::filesystem::file_size(path);
    EXPECT_FALSE(WritePNG32("../outside.png", pixel, 1, 1));
    EXPECT_FALSE(WritePNG32("shots/today/one.png", pixel, 0, 1));
    EXPECT_EQ(std::filesystem::file_size(path), written);
    png_image again{};
    again.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&again, path.c_str()));
    png_image_free(&again);
}

} // namespace
