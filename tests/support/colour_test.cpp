// Colour word packing, blending and the HSV conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/support/colour.h"

TEST(Colour, PackingAndSwapping) {
    EXPECT_EQ(Color_RGB(0x12, 0x345, 0x1FF), 0x1245FFu); // only b and c are masked
    EXPECT_EQ(Color_RGBToColor(TRGB{0x01, 0x02, 0x03}), 0x010203u);
    // Red and blue trade places; the green byte also lands in bits 24-31.
    EXPECT_EQ(Color_ColorToRGB(0x00332211u), 0x22112233u);
    EXPECT_EQ(Color_ColorToRGB(0x000000FFu), 0x00FF0000u);
}

TEST(Colour, MergeRoundsHalvesToEvenPerChannel) {
    EXPECT_EQ(Color_Merge(0x000000, 0xFFFFFF, 0.5f), 0x808080u);       // 127.5 -> 128
    EXPECT_EQ(Color_Merge(0x010101, 0x020202, 0.5f), 0x020202u);       // 1.5 -> 2
    EXPECT_EQ(Color_Merge(0x000000, 0x010101, 0.5f), 0x000000u);       // 0.5 -> 0
    EXPECT_EQ(Color_Merge(0xFF102030u, 0xFF102030u, 0.0f), 0x102030u); // top byte dropped
    EXPECT_EQ(Color_Merge(0x0000FF, 0xFF0000, 0.25f), 0x4000BFu);
    // t is not clamped: 300 keeps its low 8 bits (44).
    EXPECT_EQ(Color_Merge(0, 1, 300.0f), 44u);
    EXPECT_EQ(Color_MergeRGB(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
    (void)Color_Merge(0x123456, 0x654321, std::numeric_limits<float>::quiet_NaN());
}

TEST(Colour, HsvOfPureRedRoundTrips) {
    THSV red = Color_ColorToHSV(0x0000FF);
    EXPECT_FLOAT_EQ(red.h, 0.0f);
    EXPECT_FLOAT_EQ(red.s, 255.0f);
    EXPECT_FLOAT_EQ(red.v, 255.0f);
    EXPECT_EQ(Color_HSVToColor(red), 0x0000FFu);
    // Hue 255 is 360 degrees, the same as 0.
    EXPECT_EQ(Color_HSVToColor(THSV{255, 255, 255}), 0x0000FFu);
}

TEST(Colour, RgbHsvTable) {
    struct Case {
        uint32_t rgb;
        float h, s, v;
    };
    const Case cases[] = {
        {0xFF0000, 0, 255, 255},     {0x00FF00, 85, 255, 255},     {0x0000FF, 170, 255, 255},
        {0xFFFF00, 42.5f, 255, 255}, {0x00FFFF, 127.5f, 255, 255}, {0xFF00FF, 212.5f, 255, 255},
        {0xFFFFFF, 0, 0, 255},       {0x000000, 0, 0, 0},          {0x808080, 0, 0, 128},
        {0x800000, 0, 255, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rgb);
        THSV hsv = Color_RGBtoHSV(c.rgb);
        EXPECT_NEAR(hsv.h, c.h, 1e-3);
        EXPECT_NEAR(hsv.s, c.s, 1e-3);
        EXPECT_NEAR(hsv.v, c.v, 1e-3);
        EXPECT_EQ(Color_HSVToRGB(hsv), c.rgb);
    }
    for (uint32_t rgb : {0x336699u, 0xC0FFEEu, 0x102030u, 0xFE01A7u, 0x7F7F80u})
        EXPECT_EQ(Color_HSVToRGB(Color_RGBtoHSV(rgb)), rgb) << std::hex << rgb;
}

TEST(Colour, HsvComponentsAreClamped) {
    THSV hsv = Color_HSV(-5.0f, 300.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(hsv.h, 0.0f);
    EXPECT_EQ(hsv.s, 255.0f);
    EXPECT_EQ(hsv.v, 0.0f);
    // Out-of-range input to the conversion still gives bytes in range.
    EXPECT_EQ(Color_HSVToRGB(THSV{1000.0f, 255.0f, 400.0f}) & 0xFF000000u, 0u);
    (void)Color_HSVToRGB(THSV{std::nanf(""), 100.0f, 100.0f});
}
