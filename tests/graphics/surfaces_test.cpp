// Surfaces on a headless context: the table and its ids, the surface stack
// (depth limit, pairing, extra slots, what a reset gives back), freeing bound
// surfaces, sizes that are refused, and reading surface pixels back into
// bitmaps.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/bitmap/platform_bitmap.h"
#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/script/value_builders.h"

namespace {

using testvalues::ErrorOf;

constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u;
const std::string kStackFull =
    "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().";
const std::string kUnbalanced =
    "Unbalanced surface stack. you are trying to pop a surface that has not been set.";
const std::string kInUse = "Surface in use via surface_set_target(). It can not be resized until it has been "
                           "removed from the surface stack.";

class SurfaceTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        gltest::DeviceTest::SetUp();
        lines_.clear();
        g_pConsoleListener = [](bool, const char* text) { lines_.emplace_back(text); };
        g_fErrorsThrow = true;
        // The view's frame bracket opens every frame with a save.
        ASSERT_TRUE(pushRenderBufferStack());
        GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
        GR_D3D_Set_View_Area(0, 0, kWidth, kHeight, 0);
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        gltest::DeviceTest::TearDown();
    }
    static int Framebuffer(int id) { return GR_Texture_Get_Surface(GR_Surface_Get_Texture(id))->framebuffer; }
    static bool Logged(const std::string& line) {
        for (const std::string& l : lines_)
            if (l == line) return true;
        return false;
    }
    static std::vector<int> Targets() { return {currenttargets, currenttargets + 4}; }

    static inline std::vector<std::string> lines_;
};

// The 32-bit pixel at (x, y) of a bitmap from GR_Surface_Screenshot_Part.
uint32_t PixelAt(IBitmap* bitmap, int x, int y) {
    int stride = 0;
    auto* rows = static_cast<unsigned char*>(bitmap->LockBits(0, nullptr, &stride));
    uint32_t pixel = 0;
    memcpy(&pixel, rows + (size_t)y * stride + (size_t)x * 4, 4);
    bitmap->UnlockBits(rows);
    return pixel;
}

TEST_F(SurfaceTest, SeventeenNestedSetsPassAndTheEighteenthReportsAFullStack) {
    const int a = GR_Surface_Create(64, 64, -1), b = GR_Surface_Create(32, 16, -1);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const int baseSaves = countRenderBufferStack();
    for (int i = 0; i < 17; ++i)
        ASSERT_TRUE(OvFRL_surface_set_target(i % 2 == 0 ? a : b)) << i;
    EXPECT_EQ(StackSP, 17);
    EXPECT_EQ(countRenderBufferStack(), baseSaves + 17);
    EXPECT_EQ(ErrorOf([&] { OvFRL_surface_set_target(b); }), kStackFull);
    // The limit holds on the extra slots too, and nothing was pushed.
    EXPECT_EQ(ErrorOf([&] { OvFRL_surface_set_target_ext(1, b); }), kStackFull);
    EXPECT_EQ(StackSP, 17);
    EXPECT_EQ(OvFRL_surface_get_target(), a);

    for (int i = 0; i < 17; ++i)
        ASSERT_TRUE(OvFRL_surface_reset_target()) << i;
    EXPECT_EQ(Targets(), std::vector<int>(4, -1));
    EXPECT_EQ(countRenderBufferStack(), baseSaves);
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    EXPECT_EQ(g_RenderTargetActive, 1);
    EXPECT_EQ(ErrorOf([] { OvFRL_surface_reset_target(); }), kUnbalanced);
    EXPECT_EQ(StackSP, 0);
}

TEST_F(SurfaceTest, SetBindsTheSurfaceAndResetGivesBackViewportViewAndCulling) {
    const int id = GR_Surface_Create(40, 24, -1);
    GR_D3D_Set_View_Port(2, 3, 50, 40);
    GR_D3D_Set_View_Area(10, 20, 300, 200, 15);
    CSprite::ms_ignoreCull = true;

    ASSERT_TRUE(OvFRL_surface_set_target(id));
    EXPECT_EQ(g_CurrentFrameBuffer, Framebuffer(id));
    EXPECT_EQ(g_RenderTargetActive, -1);
    EXPECT_EQ(OvFRL_surface_get_target(), id);
    EXPECT_EQ((std::vector<int>{g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH}),
              (std::vector<int>{0, 0, 40, 24}));
    EXPECT_EQ((std::vector<float>{g_ViewAreaX, g_ViewAreaY, g_ViewAreaW, g_ViewAreaH, g_ViewAreaA}),
              (std::vector<float>{0, 0, 40, 24, 0}));
    CSprite::ms_ignoreCull = false;

    ASSERT_TRUE(OvFRL_surface_reset_target());
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    EXPECT_EQ(g_RenderTargetActive, 1);
    EXPECT_EQ((std::vector<int>{g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH}),
              (std::vector<int>{2, 3, 50, 40}));
    EXPECT_EQ((std::vector<float>{g_ViewAreaX, g_ViewAreaY, g_ViewAreaW, g_ViewAreaH, g_ViewAreaA}),
              (std::vector<float>{10, 20, 300, 200, 15}));
    EXPECT_TRUE(CSprite::ms_ignoreCull);
}

TEST_F(SurfaceTest, SettingTheCurrentTargetAgainPushesAndItsResetTouchesNothing) {
    const int id = GR_Surface_Create(16, 16, -1);
    ASSERT_TRUE(OvFRL_surface_set_target(id));
    const int saves = countRenderBufferStack();
    ASSERT_TRUE(OvFRL_surface_set_target(id));
    EXPECT_EQ(StackSP, 2);
    EXPECT_EQ(countRenderBufferStack(), saves);
    GR_D3D_Set_View_Port(1, 2, 3, 4);

    ASSERT_TRUE(OvFRL_surface_reset_target());
    EXPECT_EQ(StackSP, 1);
    EXPECT_EQ(countRenderBufferStack(), saves);
    EXPECT_EQ(g_CurrentFrameBuffer, Framebuffer(id));
    EXPECT_EQ((std::vector<int>{g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH}),
              (std::vector<int>{1, 2, 3, 4}));
    ASSERT_TRUE(OvFRL_surface_reset_target());
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    EXPECT_EQ(g_ViewPortW, kWidth);
}

TEST_F(SurfaceTest, AnExtraSlotPushesNothingAndTheResetOfSlotZeroClearsIt) {
    ASSERT_GE(g_maxColAttachments, 3) << "the driver offers fewer colour attachments";
    const int a = GR_Surface_Create(16, 16, -1), b = GR_Surface_Create(16, 16, -1);
    ASSERT_TRUE(OvFRL_surface_set_target(a));
    ASSERT_TRUE(OvFRL_surface_set_target_ext(2, b));
    ASSERT_TRUE(OvFRL_surface_set_target_ext(2, b)); // already bound there
    EXPECT_EQ(StackSP, 1);
    EXPECT_EQ(Targets(), (std::vector<int>{a, -1, b, -1}));
    EXPECT_EQ(OvFRL_surface_get_target_ext(2), b);
    EXPECT_TRUE(FindActiveSurface(b));

    ASSERT_TRUE(OvFRL_surface_reset_target());
    EXPECT_EQ(Targets(), std::vector<int>(4, -1));
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    EXPECT_FALSE(FindActiveSurface(b));
    EXPECT_FALSE(OvFRL_surface_set_target_ext(4, a));
    EXPECT_FALSE(OvFRL_surface_set_target_ext(-1, a));
    EXPECT_EQ(OvFRL_surface_get_target_ext(4), -1);
}

TEST_F(SurfaceTest, IdsCountUpAndUnknownIdsAnswerQuietly) {
    const int a = GR_Surface_Create(8, 8, -1), b = GR_Surface_Create(8, 8, -1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    GR_Surface_Free(a, false);
    EXPECT_FALSE(GR_Surface_Exists(a));
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 2); // freed ids are not handed out again
    EXPECT_EQ(GR_Surface_Create(8, 8, 77), -1);
    EXPECT_EQ(GR_Surface_Get_Width(77), -1);
    EXPECT_EQ(GR_Surface_Get_Height(77), -1);
    EXPECT_EQ(GR_Surface_Get_Texture(77), -1);
    EXPECT_FALSE(GR_Texture_Free_Only(77));
    EXPECT_FALSE(GR_Surface_Resize(77, 8, 8));
    EXPECT_EQ(GR_Surface_Screenshot_Part(77, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(ErrorOf([] { OvFRL_surface_set_target(77); }),
              "Trying to set a surface target that does not exist.");
    EXPECT_FALSE(GR_Surface_DrawSimple(77, 0, 0));
    EXPECT_FALSE(GR_Surface_Draw(77, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Surface_DrawStretched(77, 0, 0, 8, 8, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Surface_DrawGeneral(77, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1));
    EXPECT_FALSE(GR_Surface_DrawTiled(77, 0, 0, 1, 1, true, true, 0, 0, 8, 8, 0xFFFFFF, 1));
    EXPECT_EQ(ErrorOf([] { OvFRL_draw_surface_part_ext(77, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFF, 1); }),
              "Trying to use non-existing surface.");
    // A special surface of format 1 records the texture format for it.
    const int special = GR_Surface_Create_Special(8, 8, -1, 1);
    EXPECT_EQ(GR_Texture_Get_Surface(GR_Surface_Get_Texture(special))->format, 12u);
}

TEST_F(SurfaceTest, ResizeIsRefusedWhileTheSurfaceIsBoundOrStacked) {
    const int a = GR_Surface_Create(16, 16, -1), b = GR_Surface_Create(16, 16, -1);
    ASSERT_TRUE(OvFRL_surface_set_target(a));
    EXPECT_EQ(ErrorOf([&] { GR_Surface_Resize(a, 32, 32); }), kInUse);
    ASSERT_TRUE(OvFRL_surface_set_target(b)); // a is now only saved in the stack
    EXPECT_EQ(ErrorOf([&] { GR_Surface_Resize(a, 32, 32); }), kInUse);
    EXPECT_EQ(GR_Surface_Get_Width(a), 16);
    ASSERT_TRUE(OvFRL_surface_reset_target());
    ASSERT_TRUE(OvFRL_surface_reset_target());

    EXPECT_TRUE(GR_Surface_Resize(a, 48, 20));
    EXPECT_EQ(GR_Surface_Get_Width(a), 48);
    EXPECT_EQ(GR_Surface_Get_Height(a), 20);
    Texture* texture = GR_Texture_Get_Surface(GR_Surface_Get_Texture(a));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 48);
}

TEST_F(SurfaceTest, SizesBelowOneAreRefusedAndTooLargeOnesFail) {
    const int a = GR_Surface_Create(16, 8, -1);
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{-5, 10}, Case{10, -1}, Case{0, 4}, Case{INT_MIN, INT_MIN}}) {
        const std::string message = "Trying to create a surface of " + std::to_string(c.w) + " x " +
                                    std::to_string(c.h) + " pixels: both sides must be at least 1.";
        EXPECT_EQ(ErrorOf([&] { GR_Surface_Create(c.w, c.h, -1); }), message);
        // Resizing checks first: the surface keeps its texture and size.
        EXPECT_EQ(ErrorOf([&] { GR_Surface_Resize(a, c.w, c.h); }), message);
        EXPECT_EQ(GR_Surface_Get_Width(a), 16);
        EXPECT_NE(GR_Texture_Get_Surface(GR_Surface_Get_Texture(a)), nullptr);
    }
    EXPECT_EQ(g_surfaces.m_Count, 1);
    // Past the device's texture limit the texture cannot be made: -1 and the
    // record goes, as for any failed creation.
    EXPECT_EQ(GR_Surface_Create(MAX_TEXTURE_SIZE + 1, 4, -1), -1);
    EXPECT_FALSE(GR_Surface_Resize(a, 4, INT_MAX));
    EXPECT_FALSE(GR_Surface_Exists(a));
    EXPECT_EQ(g_surfaces.m_Count, 0);
}

TEST_F(SurfaceTest, FreeingResetsABoundSurfaceAndSparesTheApplicationSurface) {
    const int app = GR_Surface_Create(20, 10, -1);
    g_ApplicationSurface = app;
    EXPECT_TRUE(GR_Surface_Resize(app, 30, 12)); // the size follows the application surface
    EXPECT_EQ(g_ApplicationWidth, 30);
    GR_Surface_Free(app, false);
    EXPECT_TRUE(GR_Surface_Exists(app));
    EXPECT_TRUE(GR_Texture_Free_Only(app));
    EXPECT_TRUE(GR_Surface_Exists(app));
    EXPECT_EQ(GR_Surface_Get_Texture(app), -1);
    EXPECT_EQ(GR_Surface_Get(app)->width, 0);
    EXPECT_EQ(GR_Surface_Get_Width(app), 1);
    GR_Surface_Free(app, true);
    EXPECT_FALSE(GR_Surface_Exists(app));

    const int bound = GR_Surface_Create(16, 16, -1);
    ASSERT_TRUE(OvFRL_surface_set_target(bound));
    GR_Surface_Free(bound, false);
    EXPECT_FALSE(GR_Surface_Exists(bound));
    EXPECT_EQ(StackSP, 0);
    EXPECT_EQ(OvFRL_surface_get_target(), -1);
    EXPECT_EQ(g_CurrentFrameBuffer, 0);

    // Bound on an extra slot of the back buffer with nothing stacked: the
    // slot is cleared, no unbalanced-stack error.
    const int extra = GR_Surface_Create(16, 16, -1);
    ASSERT_TRUE(OvFRL_surface_set_target_ext(1, extra));
    EXPECT_EQ(ErrorOf([&] { GR_Surface_Free(extra, false); }), "<no error>");
    EXPECT_EQ(OvFRL_surface_get_target_ext(1), -1);
}

TEST_F(SurfaceTest, TheDeviceResetFreesEverySurface) {
    const int a = GR_Surface_Create(16, 16, -1);
    g_ApplicationSurface = GR_Surface_Create(16, 16, -1);
    const int texture = GR_Surface_Get_Texture(a);
    ASSERT_TRUE(GR_D3D_Reset());
    EXPECT_FALSE(GR_Surface_Exists(a));
    EXPECT_EQ(g_surfaces.m_Count, 0);
    EXPECT_EQ(GR_Texture_Get_Surface(texture), nullptr);
    EXPECT_EQ(g_ApplicationSurface, kNoApplicationSurface);
}

TEST_F(SurfaceTest, ScreenshotsReadTheSurfaceUprightAndPadOutsideWithZero) {
    const int id = GR_Surface_Create(64, 64, -1);
    ASSERT_TRUE(OvFRL_surface_set_target(id));
    GR_Draw_Clear(kBlue);
    GR_Draw_Rectangle_Ext(0, 0, 9, 9, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, false);
    ASSERT_TRUE(OvFRL_surface_reset_target());

    std::unique_ptr<IBitmap> whole(GR_Surface_Screenshot_Part(id, 0, 0, 64, 64));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetPixelFormat(), 7);
    EXPECT_EQ(PixelAt(whole.get(), 0, 0), kRed);
    EXPECT_EQ(PixelAt(whole.get(), 9, 9), kRed);
    EXPECT_EQ(PixelAt(whole.get(), 10, 10), kBlue);
    EXPECT_EQ(PixelAt(whole.get(), 63, 63), kBlue);
    EXPECT_FALSE(Logged("Trying to grab data from outside surface bounds: x = 0, y = 0, w = 64, h = 64\n"));

    std::unique_ptr<IBitmap> part(GR_Surface_Screenshot_Part(id, -10, -10, 20, 20));
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(
        Logged("Trying to grab data from outside surface bounds: x = -10, y = -10, w = 20, h = 20\n"));
    EXPECT_EQ(part->GetWidth(), 20);
    EXPECT_EQ(part->GetHeight(), 20);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            ASSERT_EQ(PixelAt(part.get(), x, y), 0u) << x << "," << y;
            ASSERT_EQ(PixelAt(part.get(), x + 10, y + 10), PixelAt(whole.get(), x, y)) << x << "," << y;
        }
    EXPECT_EQ(PixelAt(part.get(), 15, 5), 0u);
    EXPECT_EQ(PixelAt(part.get(), 5, 15), 0u);

    // Far outside (positions near the int limit) gives zeros; bad sizes give
    // nothing, without a crash.
    std::unique_ptr<IBitmap> far(GR_Surface_Screenshot_Part(id, INT_MAX - 2, 60, 8, 8));
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(PixelAt(far.get(), 7, 7), 0u);
    for (const auto& [w, h] : {std::pair{-20, 20}, std::pair{20, 0}, std::pair{1 << 20, 1 << 20}})
        EXPECT_EQ(GR_Surface_Screenshot_Part(id, 0, 0, w, h), nullptr) << w << " x " << h;
    EXPECT_TRUE(Logged("Trying to grab -20 x 20 pixels from a surface: not a valid size\n"));
}

TEST_F(SurfaceTest, InTheNewerRuntimeTheDefaultCameraDrawsTheSurfaceAndTheResetRestoresTheCamera) {
    g_isTarsel = true;
    CCamera* def = g_CM.CreateCamera();
    g_DefaultCameraID = def->GetID();
    CCamera* view = g_CM.CreateCamera();
    view->SetViewX(100);
    view->SetViewY(50);
    view->SetViewWidth(320);
    view->SetViewHeight(240);
    view->BuildView();
    g_CM.SetActiveCamera(view->GetID());
    const ovMatrix viewMat = view->GetViewMat(), projMat = view->GetProjMat();
    const int id = GR_Surface_Create(40, 30, -1);

    ASSERT_TRUE(OvFRL_surface_set_target(id));
    EXPECT_EQ(g_CM.GetActiveCamera(), def);
    EXPECT_EQ(def->GetViewWidth(), 40);
    EXPECT_EQ(def->GetViewHeight(), 30);
    ASSERT_TRUE(OvFRL_surface_reset_target());
    // The active camera (now the default one) takes the saved view back.
    EXPECT_EQ(def->GetViewX(), 100);
    EXPECT_EQ(def->GetViewWidth(), 320);
    EXPECT_EQ(memcmp(def->GetViewMat().m, viewMat.m, sizeof viewMat.m), 0);
    EXPECT_EQ(memcmp(def->GetProjMat().m, projMat.m, sizeof projMat.m), 0);

    // Set with no active camera: the entry holds the 2D view area only, and
    // the reset builds the camera from it instead of taking matrices it never
    // saved.
    g_CM.SetActiveCamera(-1);
    GR_D3D_Set_View_Area(0, 0, 64, 48, 0);
    ASSERT_TRUE(OvFRL_surface_set_target(id));
    ASSERT_TRUE(OvFRL_surface_reset_target());
    CCamera expected;
    expected.SetViewWidth(64);
    expected.SetViewHeight(48);
    expected.BuildView();
    EXPECT_EQ(def->GetViewWidth(), 64);
    EXPECT_EQ(def->GetViewHeight(), 48);
    EXPECT_EQ(memcmp(def->GetViewMat().m, expected.GetViewMat().m, sizeof viewMat.m), 0);
    EXPECT_EQ(memcmp(def->GetProjMat().m, expected.GetProjMat().m, sizeof projMat.m), 0);
}

} // namespace
