// PNG files written by WritePNG32 into a temporary save area come back from
// the PNG reader with the same pixels.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/graphics/bitmap/image_write.h"
#include "engine/graphics/image/image_decoders.h"
#include "engine/host/engine_services.h"
#include "tests/common/temp_save_area.h"
#include "tests/graphics/image/image_files.h"

namespace {

using imagetest::Bytes;

TEST(PNGRoundTrip, WritePNG32FilesReadBackPixelForPixel) {
    testsupport::TempSaveArea area("png_round_trip");
    const int sizes[][2] = {{1, 1}, {37, 23}};
    for (const auto& size : sizes) {
        const Bytes pixels = imagetest::MakePixels(
            size[0], size[1], [](int x, int y, int c) { return (x * 41 + y * 13 + c * 97 + x * y) % 256; });
        const std::string name = "shots/" + std::to_string(size[0]) + ".png";
        ASSERT_TRUE(WritePNG32(name.c_str(), pixels.data(), size[0], size[1]));
        const Bytes file = imagetest::ReadBytes(area.SaveArea() + name);
        int w = 0, h = 0;
        const unsigned char* back = ReadPNGFile(file.data(), unsigned(file.size()), &w, &h, false);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(w, size[0]);
        EXPECT_EQ(h, size[1]);
        EXPECT_EQ(Bytes(back, back + pixels.size()), pixels);
        FreePNGFile();
    }
    Engine_ResetForTests();
}

} // namespace
