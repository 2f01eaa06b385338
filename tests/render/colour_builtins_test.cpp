// The colour builtins, the draw colour and alpha, the image byte helpers,
// screen pixel reads and screen saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/graphics/draw_primitives.h"
#include "engine/render/colour_builtins.h"
#include "tests/common/temp_save_area.h"
#include "tests/render/render_builtins_fixture.h"

namespace renderbuiltins {
namespace {

using ColourBuiltinsTest = RenderBuiltinsTest;

TEST_F(ColourBuiltinsTest, BuildingSplittingAndMergingColours) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"make_colour_rgb", {255, 0, 0}, 255},
        {"make_color_rgb", {0, 0, 255}, 16711680},
        {"make_colour_rgb", {256, 0, 0}, 256},
        {"make_colour_hsv", {0, 0, 255}, 16777215},
        {"make_colour_hsv", {85, 255, 255}, 65280},
        {"make_color_hsv", {300, -5, 128}, 8421504},
        {"colour_get_red", {0x123456}, 0x56},
        {"color_get_green", {0x123456}, 0x34},
        {"colour_get_blue", {0x123456}, 0x12},
        {"colour_get_hue", {65280}, 85},
        {"colour_get_value", {16777215}, 255},
        {"color_get_saturation", {8421504}, 0},
        {"merge_colour", {0, 255, 0.5}, 128},
        {"merge_color", {0, 255, 2}, 254},
        {"merge_colour", {0x0000FF, 0xFF0000, 0.25}, 0x4000BF},
    };
    for (const Case& c : cases) {
        std::vector<OvRValue> args;
        for (double a : c.args)
            args.push_back(NumArg(a));
        EXPECT_DOUBLE_EQ(CallBuiltinNumber(c.name, args), c.expected) << c.name << " " << c.args[0];
    }
    EXPECT_EQ(OvFRL_make_color_rgb(1, 2, 3), 0x030201);
    EXPECT_EQ(OvFRL_color_get_blue(0x7F123456), 0x12);
}

TEST_F(ColourBuiltinsTest, DrawColourAndAlphaKeepTheirBytes) {
    CallBuiltinByName("draw_set_alpha", {NumArg(0.5)});
    EXPECT_FLOAT_EQ(static_cast<float>(CallBuiltinNumber("draw_get_alpha")), 127.0f / 255.0f);
    CallBuiltinByName("draw_set_colour", {NumArg(0x7F123456)});
    EXPECT_EQ(CallBuiltinNumber("draw_get_color"), 0x123456);
    EXPECT_EQ(Draw_Color, 0x7F123456u) << "the alpha byte on top";
    CallBuiltinByName("draw_set_alpha", {NumArg(2)});
    EXPECT_EQ(CallBuiltinNumber("draw_get_alpha"), 1);
    EXPECT_EQ(Draw_Color >> 24, 255u);
}

TEST(ImageBytes, AlphaIsForcedAndRedAndBlueSwap) {
    unsigned char pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SetImageALPHA(pixels, 0, 1);
    EXPECT_EQ(pixels[3], 4) << "no width, nothing changed";
    SetImageALPHA(pixels, 2, 1);
    ImageBGRAtoRGBA(pixels, 2, 1);
    const unsigned char expected[8] = {3, 2, 1, 255, 7, 6, 5, 255};
    EXPECT_EQ(std::memcmp(pixels, expected, 8), 0);
}

TEST_F(ColourBuiltinsTest, ScreenPixelsAndSavesReadTheBackBuffer) {
    testsupport::TempSaveArea area("screen_save");
    CallBuiltinByName("draw_clear_alpha", {NumArg(0x0000FF), NumArg(0)});
    EXPECT_EQ(CallBuiltinNumber("draw_getpixel", {NumArg(3), NumArg(3)}), 0x0000FF);
    EXPECT_EQ(CallBuiltinNumber("draw_getpixel_ext", {NumArg(3), NumArg(3)}), 0x000000FF);
    EXPECT_EQ(CallBuiltinNumber("draw_getpixel_ext", {NumArg(-1), NumArg(3)}), 0) << "outside the window";

    // The part is clipped at the window's left edge and made opaque.
    CallBuiltinByName("screen_save_part",
                      {TextArg("part.png"), NumArg(-10), NumArg(0), NumArg(20), NumArg(20)});
    const PngImage part = ReadPng(area.SaveArea() + "part.png");
    ASSERT_EQ(part.width, 10);
    ASSERT_EQ(part.height, 20);
    EXPECT_EQ(part.At(0, 0), 0xFF0000FFu);

    // Nothing of it on the window: nothing written.
    CallBuiltinByName("screen_save_part",
                      {TextArg("none.png"), NumArg(kWidth), NumArg(0), NumArg(5), NumArg(5)});
    EXPECT_FALSE(std::filesystem::exists(area.SaveArea() + "none.png"));
    CallBuiltinByName("screen_save_part", {TextArg("none.png"), NumArg(-2147483648.0), NumArg(0),
                                           NumArg(-2147483648.0), NumArg(5)});
    EXPECT_FALSE(std::filesystem::exists(area.SaveArea() + "none.png")) << "extreme corners, no overflow";

    CallBuiltinByName("screen_save", {TextArg("whole.png")});
    const PngImage whole = ReadPng(area.SaveArea() + "whole.png");
    EXPECT_EQ(whole.width, kWidth);
    EXPECT_EQ(whole.height, kHeight);
}

} // namespace
} // namespace renderbuiltins
