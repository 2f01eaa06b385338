// The display and window builtins: timing, anti-aliasing settings, the
// window's stored state and what reaches the host's window functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/graphics_services.h"
#include "engine/graphics/sprite/vector_sprite.h"
#include "engine/graphics/window_glue.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/script_array.h"
#include "engine/support/threads/timing.h"
#include "engine/graphics/gl/textures.h"
#include "tests/render/render_builtins_fixture.h"

namespace renderbuiltins {
namespace {

class DisplayWindowBuiltinsTest : public RenderBuiltinsTest {
protected:
    void SetUp() override {
        RenderBuiltinsTest::SetUp();
        calls_.clear();
        g_GraphicsServices.setWindowSize = [](int w, int h) {
            calls_.push_back("size " + std::to_string(w) + " " + std::to_string(h));
        };
        g_GraphicsServices.setWindowPosition = [](int x, int y) {
            calls_.push_back("position " + std::to_string(x) + " " + std::to_string(y));
        };
        g_GraphicsServices.hideMouseCursor = [] { calls_.push_back("hide"); };
        g_GraphicsServices.showMouseCursor = [] { calls_.push_back("show"); };
    }
    // Start values that no engine reset puts back.
    void TearDown() override {
        g_SWF_AA = false;
        g_AA_extrascale = 1.0f;
        g_IDE_Version = 3;
        g_MousePosX[0] = g_MousePosY[0] = 0;
        RenderBuiltinsTest::TearDown();
    }
    static inline std::vector<std::string> calls_;
};

TEST_F(DisplayWindowBuiltinsTest, TimingAndDrawingSettings) {
    EXPECT_EQ(CallBuiltinNumber("display_get_timing_method"), 1);
    CallBuiltinByName("display_set_timing_method", {NumArg(0)});
    EXPECT_TRUE(g_UseSleepTiming);
    CallBuiltinByName("display_set_timing_method", {NumArg(2)});
    EXPECT_EQ(CallBuiltinNumber("display_get_timing_method"), 0) << "2 changes nothing";

    EXPECT_EQ(CallBuiltinNumber("display_get_sleep_margin"), 10);
    CallBuiltinByName("display_set_sleep_margin", {NumArg(4)});
    EXPECT_EQ(g_SleepMargin, 4);

    for (const auto& [level, stored] : {std::pair{3.0, 1.0}, {-1.0, 0.0}, {0.25, 0.25}}) {
        CallBuiltinByName("draw_set_swf_aa_level", {NumArg(level)});
        EXPECT_EQ(CallBuiltinNumber("draw_get_swf_aa_level"), stored) << level;
    }
    CallBuiltinByName("draw_enable_swf_aa", {NumArg(1)});
    EXPECT_TRUE(g_SWF_AA);
    CallBuiltinByName("draw_enable_drawevent", {NumArg(0)});
    EXPECT_FALSE(Draw_Automatic);

    EXPECT_EQ(CallBuiltinNumber("display_get_frequency"), g_DisplayRefresh);
    EXPECT_EQ(CallBuiltinNumber("display_get_orientation"), 0);
    EXPECT_EQ(CallBuiltinNumber("display_set_ui_visibility", {NumArg(1)}), 0);
    CallBuiltinByName("display_reset", {NumArg(4), NumArg(1)});
    EXPECT_EQ(g_DoReset, 1);
}

TEST_F(DisplayWindowBuiltinsTest, WindowStateIsKeptAndForwarded) {
    CallBuiltinByName("window_set_size", {NumArg(0), NumArg(480)});
    // A size no texture can have would make a back buffer the driver cannot
    // hold.
    CallBuiltinByName("window_set_size", {NumArg(640), NumArg(Graphics::GetMaxTextureSize() + 1.0)});
    CallBuiltinByName("window_set_size", {NumArg(1e9), NumArg(1e9)});
    EXPECT_TRUE(calls_.empty()) << calls_.front();
    CallBuiltinByName("window_set_size", {NumArg(640), NumArg(480)});
    CallBuiltinByName("window_set_rectangle", {NumArg(10), NumArg(20), NumArg(300), NumArg(200)});
    EXPECT_TRUE(g_DontMoveWindow);
    CallBuiltinByName("window_set_cursor", {NumArg(-1)});
    EXPECT_EQ(CallBuiltinNumber("window_get_cursor"), -1);
    EXPECT_EQ(calls_, (std::vector<std::string>{"size 640 480", "position 10 20", "size 300 200", "hide"}));

    CallBuiltinByName("window_set_colour", {NumArg(255)});
    EXPECT_EQ(CallBuiltinNumber("window_get_color"), 255);
    CallBuiltinByName("window_set_fullscreen", {NumArg(1)});
    EXPECT_EQ(CallBuiltinNumber("window_get_fullscreen"), 1);
    EXPECT_EQ(g_DoReset, 1);

    g_IDE_Version = 2; // the game data's version that shows captions
    CallBuiltinByName("window_set_caption", {TextArg("Quest")});
    OvRValue caption = CallBuiltinByName("window_get_caption");
    ASSERT_EQ(caption.kind, VALUE_STRING);
    EXPECT_STREQ(OvGetString(&caption, 0), "Quest");

    CallBuiltinByName("window_set_visible", {NumArg(0)});
    EXPECT_EQ(CallBuiltinNumber("window_get_visible"), 1);
    EXPECT_EQ(CallBuiltinNumber("window_get_stayontop"), 0);
}

TEST_F(DisplayWindowBuiltinsTest, PointerAndVisibleRectangles) {
    g_MousePosX[0] = 17;
    g_MousePosY[0] = 9;
    EXPECT_EQ(CallBuiltinNumber("window_views_mouse_get_x"), 17) << "no room: the window position";
    EXPECT_EQ(CallBuiltinNumber("window_mouse_get_y"), 9);

    // One display of 1000 x 800; the rectangle lies off it.
    g_GraphicsServices.displayGetVisibleRects = [](double** out, double, double, double, double) {
        *out = static_cast<double*>(malloc(8 * sizeof(double)));
        const double record[8] = {0, 0, 0, 0, 0, 0, 1000, 800};
        memcpy(*out, record, sizeof record);
        return 1;
    };
    OvRValue rects = CallBuiltinByName("window_get_visible_rects",
                                       {NumArg(2000), NumArg(2000), NumArg(2100), NumArg(2100)});
    ASSERT_EQ(rects.kind, VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(rects.pRefArray), 8);
    EXPECT_EQ(Array_GetEntry(rects.pRefArray, 0)->val, 0);
    EXPECT_EQ(Array_GetEntry(rects.pRefArray, 6)->val, 1000);
}

} // namespace
} // namespace renderbuiltins
