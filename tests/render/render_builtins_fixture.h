// A graphics device on a headless context with the display, colour and
// surface builtins registered, script errors thrown, and the frame's render
// state opened the way the host's view opens it. Also reads PNG files back.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/render/graphic_builtins.h"
#include "engine/script/code/ov_error.h"
#include "tests/builtins/call_by_name.h"
#include "tests/graphics/gl_test_context.h"

namespace renderbuiltins {

class RenderBuiltinsTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        gltest::DeviceTest::SetUp();
        g_fErrorsThrow = true;
        RegisterDisplayWindowBuiltins();
        RegisterScreenSaveAndColourBuiltins();
        RegisterSurfaceBuiltins();
        RegisterVectorAntiAliasBuiltins();
        ASSERT_TRUE(pushRenderBufferStack());
        GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
        GR_D3D_Set_View_Area(0, 0, kWidth, kHeight, 0);
    }
};

// A PNG file read back as 8-bit RGBA words (0xAABBGGRR); empty when it cannot
// be read.
struct PngImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline PngImage ReadPng(const std::string& path) {
    PngImage out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels = std::move(pixels);
    return out;
}

} // namespace renderbuiltins
