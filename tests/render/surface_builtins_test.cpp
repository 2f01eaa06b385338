// The surface builtins on a headless device: creation and resizing limits,
// the application surface, freeing and the target stack, pixel reads, saving
// and copying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/display_state.h"
#include "engine/graphics/surfaces.h"
#include "engine/render/render_services.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/rooms/room.h"
#include "tests/common/temp_save_area.h"
#include "tests/render/render_builtins_fixture.h"

namespace renderbuiltins {
namespace {

const std::string kMissing = "Trying to use non-existing surface.";
const std::string kBadSize = "Invalid surface dimensions";

class SurfaceBuiltinsTest : public RenderBuiltinsTest {
protected:
    // A new surface of w x h cleared to colour (opaque).
    static int Filled(int w, int h, int colour) {
        const int id = static_cast<int>(CallBuiltinNumber("surface_create", {NumArg(w), NumArg(h)}));
        EXPECT_EQ(CallBuiltinNumber("surface_set_target", {NumArg(id)}), 1);
        CallBuiltinByName("draw_clear", {NumArg(colour)});
        EXPECT_EQ(CallBuiltinNumber("surface_reset_target"), 1);
        return id;
    }
    static double Pixel(const char* name, int id, int x, int y) {
        return CallBuiltinNumber(name, {NumArg(id), NumArg(x), NumArg(y)});
    }
};

TEST_F(SurfaceBuiltinsTest, CreationRefusesEmptySidesAndTheExtendedFormIsRefused) {
    const std::string sizeError =
        "Can't create a surface with either a width or height with a value less than or equal to zero";
    EXPECT_EQ(CallBuiltinError("surface_create", {NumArg(0), NumArg(16)}), sizeError);
    EXPECT_EQ(CallBuiltinError("surface_create", {NumArg(16), NumArg(-3)}), sizeError);
    EXPECT_EQ(CallBuiltinError("surface_create_ext", {NumArg(1), NumArg(1), NumArg(0)}),
              "surface_create_ext() not supported");

    const double id = CallBuiltinNumber("surface_create", {NumArg(1), NumArg(1)});
    EXPECT_GE(id, 0);
    EXPECT_EQ(CallBuiltinNumber("surface_exists", {NumArg(id)}), 1);
    EXPECT_EQ(CallBuiltinNumber("surface_get_width", {NumArg(id)}), 1);
    EXPECT_EQ(CallBuiltinNumber("surface_exists", {NumArg(id + 1)}), 0);
    EXPECT_EQ(CallBuiltinNumber("surface_get_height", {NumArg(id + 1)}), -1);
    EXPECT_EQ(CallBuiltinNumber("surface_get_texture", {NumArg(id + 1)}), -1);
    EXPECT_EQ(CallBuiltinByName("surface_get_texture", {NumArg(id)}).kind, VALUE_PTR);
}

TEST_F(SurfaceBuiltinsTest, NewerReleaseDataTagsSurfaceChangesForTheDebugger) {
    static std::vector<std::string> tags;
    tags.clear();
    g_RenderServices.debugAddTag = [](int kind, const char* text) {
        tags.push_back(std::to_string(kind) + " " + text);
    };
    g_isTarsel = true;
    const int id = static_cast<int>(CallBuiltinNumber("surface_create", {NumArg(3), NumArg(2)}));
    CallBuiltinNumber("surface_resize", {NumArg(id), NumArg(5), NumArg(4)});
    CallBuiltinByName("surface_free", {NumArg(id)});
    g_DebugBuild = 1;
    CallBuiltinNumber("surface_create", {NumArg(3), NumArg(2)});
    g_isTarsel = false;
    g_DebugBuild = 0;
    const std::string n = std::to_string(id);
    EXPECT_EQ(tags, (std::vector<std::string>{"4 Create 3x2 surface (id " + n + ")",
                                              "4 Resize surface to 5x4 (id " + n + ")",
                                              "4 Free surface (id " + n + ")"}));
}

TEST_F(SurfaceBuiltinsTest, ResizeKeepsSidesWithinLimitsAndDefersTheApplicationSurface) {
    const int id = Filled(8, 8, 0);
    EXPECT_EQ(CallBuiltinNumber("surface_resize", {NumArg(id), NumArg(8192), NumArg(16)}), 1);
    EXPECT_EQ(GR_Surface_Get_Width(id), 8192);
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{8193, 10}, Case{0, 10}, Case{10, 8193}, Case{10, 0}})
        EXPECT_EQ(CallBuiltinError("surface_resize", {NumArg(id), NumArg(c.w), NumArg(c.h)}), kBadSize)
            << c.w << " x " << c.h;
    EXPECT_EQ(CallBuiltinError("surface_resize", {NumArg(id + 50), NumArg(4), NumArg(4)}),
              "Surface does not exist");

    // The application surface only records the size the room drawing applies.
    g_ApplicationSurface = Filled(32, 24, 0);
    EXPECT_EQ(CallBuiltinNumber("surface_resize", {NumArg(g_ApplicationSurface), NumArg(100), NumArg(50)}),
              1);
    EXPECT_TRUE(g_NewApplicationSize);
    EXPECT_EQ(g_NewApplicationWidth, 100);
    EXPECT_EQ(g_NewApplicationHeight, 50);
    EXPECT_EQ(GR_Surface_Get(g_ApplicationSurface)->width, 32);
}

TEST_F(SurfaceBuiltinsTest, FreeingSkipsTargetsAndTheApplicationSurfaceAndTheStackMustBalance) {
    const int id = Filled(8, 8, 0);
    EXPECT_EQ(CallBuiltinNumber("surface_get_target"), -1);
    EXPECT_EQ(CallBuiltinNumber("surface_get_target_ext", {NumArg(4)}), -1);
    EXPECT_EQ(CallBuiltinError("surface_reset_target"),
              "Unbalanced surface stack. you are trying to pop a surface that has not been set.");

    EXPECT_EQ(CallBuiltinNumber("surface_set_target", {NumArg(id)}), 1);
    EXPECT_EQ(CallBuiltinNumber("surface_get_target"), id);
    EXPECT_EQ(
        CallBuiltinError("surface_free", {NumArg(id)}),
        "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
        "surface stack.");
    EXPECT_TRUE(GR_Surface_Exists(id));
    EXPECT_EQ(CallBuiltinNumber("surface_reset_target"), 1);
    EXPECT_EQ(CallBuiltinNumber("surface_set_target_ext", {NumArg(4), NumArg(id)}), 0);

    g_ApplicationSurface = Filled(8, 8, 0);
    EXPECT_EQ(CallBuiltinError("surface_free", {NumArg(-1)}), "<no error>");
    CallBuiltinByName("surface_free", {NumArg(g_ApplicationSurface)});
    EXPECT_TRUE(GR_Surface_Exists(g_ApplicationSurface));
    CallBuiltinByName("surface_free", {NumArg(id)});
    EXPECT_FALSE(GR_Surface_Exists(id));

    // The depth-buffer flag reads back inverted.
    CallBuiltinByName("surface_depth_disable", {NumArg(1)});
    EXPECT_EQ(CallBuiltinNumber("surface_get_depth_disable"), 1);
    CallBuiltinByName("surface_depth_disable", {NumArg(0)});
    EXPECT_EQ(CallBuiltinNumber("surface_get_depth_disable"), 0);
}

TEST_F(SurfaceBuiltinsTest, PixelReadsGiveTheColourWithAndWithoutAlpha) {
    const int id = Filled(4, 4, 255);
    EXPECT_EQ(Pixel("surface_getpixel", id, 1, 2), 255);
    EXPECT_EQ(Pixel("surface_getpixel_ext", id, 1, 2), 4278190335.0);
    // Outside the surface the read fails quietly.
    EXPECT_EQ(Pixel("surface_getpixel_ext", id, 4, 0), 0);
    EXPECT_EQ(CallBuiltinError("surface_getpixel", {NumArg(id + 9), NumArg(0), NumArg(0)}), kMissing);
}

TEST_F(SurfaceBuiltinsTest, DrawingChecksTheSurfaceExceptTiledWithoutARoom) {
    const int id = Filled(4, 4, 0);
    const double missing = id + 9;
    EXPECT_EQ(CallBuiltinError("draw_surface", {NumArg(missing), NumArg(0), NumArg(0)}), kMissing);
    EXPECT_EQ(CallBuiltinError("draw_surface_part", {NumArg(missing), NumArg(0), NumArg(0), NumArg(1),
                                                     NumArg(1), NumArg(0), NumArg(0)}),
              kMissing);
    ASSERT_EQ(Run_Room, nullptr);
    EXPECT_EQ(CallBuiltinError("draw_surface_tiled", {NumArg(missing), NumArg(0), NumArg(0)}), "<no error>");
}

TEST_F(SurfaceBuiltinsTest, DrawingAndCopyingPlaceTheSourcePixels) {
    const int red = Filled(4, 4, 255), blue = 0xFF0000;
    // A part copy: the source's 2 x 2 corner lands at (1, 1) and replaces
    // what was there, the rest of the destination stays blue.
    const int dest = Filled(8, 8, blue);
    CallBuiltinByName("surface_copy_part", {NumArg(dest), NumArg(1), NumArg(1), NumArg(red), NumArg(0),
                                            NumArg(0), NumArg(2), NumArg(2)});
    EXPECT_EQ(Pixel("surface_getpixel", dest, 1, 1), 255);
    EXPECT_EQ(Pixel("surface_getpixel", dest, 2, 2), 255);
    EXPECT_EQ(Pixel("surface_getpixel", dest, 3, 3), blue);
    EXPECT_EQ(Pixel("surface_getpixel", dest, 0, 0), blue);
    EXPECT_EQ(CallBuiltinNumber("surface_get_target"), -1) << "the copy pops its target";

    // A whole copy of a half-transparent source keeps its alpha.
    const int clear = Filled(2, 2, 0);
    ASSERT_EQ(CallBuiltinNumber("surface_set_target", {NumArg(clear)}), 1);
    CallBuiltinByName("draw_clear_alpha", {NumArg(0x00FF00), NumArg(0.5)});
    CallBuiltinNumber("surface_reset_target");
    CallBuiltinByName("surface_copy", {NumArg(dest), NumArg(6), NumArg(6), NumArg(clear)});
    EXPECT_EQ(Pixel("surface_getpixel_ext", dest, 7, 7), 0x7F00FF00);
    EXPECT_EQ(CallBuiltinError("surface_copy", {NumArg(dest + 20), NumArg(0), NumArg(0), NumArg(red)}),
              kMissing);

    // Drawing a surface into another one.
    const int canvas = Filled(8, 8, 0);
    ASSERT_EQ(CallBuiltinNumber("surface_set_target", {NumArg(canvas)}), 1);
    CallBuiltinByName("draw_surface_stretched", {NumArg(red), NumArg(4), NumArg(4), NumArg(4), NumArg(4)});
    CallBuiltinNumber("surface_reset_target");
    EXPECT_EQ(Pixel("surface_getpixel", canvas, 5, 5), 255);
    EXPECT_EQ(Pixel("surface_getpixel", canvas, 2, 2), 0);
}

TEST_F(SurfaceBuiltinsTest, SavedSurfacesReadBackAsPngInTheSaveArea) {
    testsupport::TempSaveArea area("surface_save");
    const int id = Filled(6, 4, 0x00FF00);
    CallBuiltinByName("surface_save", {NumArg(id), TextArg("shots/whole.png")});
    const PngImage whole = ReadPng(area.SaveArea() + "shots/whole.png");
    ASSERT_EQ(whole.width, 6);
    ASSERT_EQ(whole.height, 4);
    EXPECT_EQ(whole.At(5, 3), 0xFF00FF00u);

    // A part that runs past the surface is w x h, transparent outside.
    CallBuiltinByName("surface_save_part",
                      {NumArg(id), TextArg("part.png"), NumArg(4), NumArg(2), NumArg(4), NumArg(3)});
    const PngImage part = ReadPng(area.SaveArea() + "part.png");
    ASSERT_EQ(part.width, 4);
    ASSERT_EQ(part.height, 3);
    EXPECT_EQ(part.At(1, 1), 0xFF00FF00u);
    EXPECT_EQ(part.At(2, 2), 0u);

    // Names stay inside the save area.
    CallBuiltinByName("surface_save", {NumArg(id), TextArg("../escape.png")});
    EXPECT_FALSE(std::filesystem::exists(area.DataHome() / "escape.png"));
    EXPECT_EQ(CallBuiltinError("surface_save", {NumArg(id + 9), TextArg("x.png")}), kMissing);
}

} // namespace
} // namespace renderbuiltins
