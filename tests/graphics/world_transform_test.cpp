// Depth, the world matrix and its stack, and the projections on a headless
// device; the window glue through the program's own services (the frame
// loop's reset request, the host's window functions).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/window_glue.h"
#include "engine/graphics/world_transform.h"
#include "engine/host/app/window.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/load/header_chunk.h"
#include "tests/graphics/gl_test_context.h"

namespace {

std::vector<float> Slot(eMatrix slot) {
    std::vector<float> m(16);
    Graphics::GetMatrix(slot, m.data());
    return m;
}

class WorldTransform : public gltest::DeviceTest {};

TEST_F(WorldTransform, DepthIsClamped) {
    const std::pair<float, float> cases[] = {{20000, 16000}, {-20000, -16000}, {123.5f, 123.5f}};
    for (const auto& [asked, kept] : cases) {
        GR_3D_Set_Depth(asked);
        EXPECT_EQ(GR_Depth, kept) << asked;
    }
}

TEST_F(WorldTransform, WorldMatrixTransformsPoints) {
    GR_3D_Transform_Set_Translation(5, 6, 7);
    float x = 1, y = 2, z = 3;
    GR_3D_TransformVertex(x, y, z);
    EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{6, 8, 10}));

    // "Add" applies its transformation after the current one.
    GR_3D_Transform_Set_Scaling(2, 2, 2);
    GR_3D_Transform_Add_Translation(1, 0, 0);
    x = 1, y = 2, z = 3;
    GR_3D_TransformVertex(x, y, z);
    EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{3, 4, 6}));

    GR_3D_Transform_Set_Rotation_Z(90);
    GR_3D_Transform_Add_Scaling(3, 1, 1);
    x = 1, y = 0, z = 0;
    GR_3D_TransformVertex(x, y, z);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(std::fabs(y), 1, 1e-6);

    // A rotation about the z axis turns as the z rotation does (the axis
    // form takes the angle negated).
    GR_3D_Transform_Set_Rotation_Z(30);
    const std::vector<float> aboutZ = Slot(eMatrixWorld);
    GR_3D_Transform_Set_Rotation_Axis(0, 0, 2, 30);
    const std::vector<float> aboutAxis = Slot(eMatrixWorld);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(aboutAxis[i], aboutZ[i], 1e-6) << i;
    GR_3D_Transform_Add_Rotation_Axis(0, 0, 1, -30);
    EXPECT_NEAR(Slot(eMatrixWorld)[0], 1.0f, 1e-6) << "turned back";

    // Every change marks the room extents for recomputing.
    UpdateTransRoomExtents();
    ASSERT_FALSE(g_transRoomExtentsDirty);
    GR_3D_Transform_Set_Identity();
    EXPECT_TRUE(g_transRoomExtentsDirty);
    EXPECT_EQ(Slot(eMatrixWorld), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(WorldTransform, StackHoldsFiftyOneMatrices) {
    GR_3D_Transform_Set_Identity();
    EXPECT_TRUE(GR_3D_Transform_Stack_Empty());
    EXPECT_FALSE(GR_3D_Transform_Stack_Pop());
    EXPECT_FALSE(GR_3D_Transform_Stack_Top());
    EXPECT_FALSE(GR_3D_Transform_Stack_Discard());

    const std::vector<float> before = Slot(eMatrixWorld);
    ASSERT_TRUE(GR_3D_Transform_Stack_Push());
    GR_3D_Transform_Set_Translation(10, 0, 0);
    UpdateTransRoomExtents();
    // Top restores and keeps the entry, without marking the extents.
    EXPECT_TRUE(GR_3D_Transform_Stack_Top());
    EXPECT_EQ(Slot(eMatrixWorld), before);
    EXPECT_FALSE(g_transRoomExtentsDirty);
    EXPECT_EQ(mstacktop, 0);
    GR_3D_Transform_Set_Translation(10, 0, 0);
    EXPECT_TRUE(GR_3D_Transform_Stack_Pop());
    EXPECT_EQ(Slot(eMatrixWorld), before);
    EXPECT_TRUE(GR_3D_Transform_Stack_Empty());

    for (int i = 0; i < 51; ++i)
        ASSERT_TRUE(GR_3D_Transform_Stack_Push()) << i;
    EXPECT_FALSE(GR_3D_Transform_Stack_Push()) << "the 52nd";
    EXPECT_EQ(mstacktop, 50);
    GR_3D_Transform_Set_Translation(1, 2, 3);
    EXPECT_TRUE(GR_3D_Transform_Stack_Discard());
    EXPECT_EQ(Slot(eMatrixWorld)[12], 1.0f) << "discard leaves the world matrix";
    EXPECT_TRUE(GR_3D_Transform_Stack_Clear());
    EXPECT_TRUE(GR_3D_Transform_Stack_Empty());
    EXPECT_EQ(Slot(eMatrixWorld)[13], 2.0f);
}

TEST_F(WorldTransform, OrthographicViewIsUprightInSurfacesAndInTheWindow) {
    GR_3D_Projection_Ortho(0, 0, 640, 480, 0);
    EXPECT_FLOAT_EQ(Slot(eMatrixProjection)[5], 2.0f / -480.0f) << "the window flips";
    EXPECT_EQ(g_ProjIsOrtho, 1);
    EXPECT_TRUE(CSprite::ms_ignoreCull);
    // The view looks along z from the rectangle's centre.
    EXPECT_FLOAT_EQ(Slot(eMatrixView)[12], -320.0f);
    EXPECT_FLOAT_EQ(Slot(eMatrixView)[14], 16000.0f);

    Texture* target = Graphics::CreateTexture(32, 32, 0, kTextureRenderTarget, 6);
    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, target));
    GR_3D_Projection_Ortho(0, 0, 640, 480, 0);
    EXPECT_FLOAT_EQ(Slot(eMatrixProjection)[5], 2.0f / 480.0f) << "a surface does not";
    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    Graphics::FreeTexture(target);
}

TEST_F(WorldTransform, PerspectiveViewsFillTheirRectangle) {
    GR_3D_Projection_Perspective(100, 50, 200, 100, 0);
    EXPECT_EQ(g_ProjIsOrtho, 0);
    EXPECT_FALSE(CSprite::ms_ignoreCull);
    // A corner of the rectangle at z = 0 lands on the corner of the view.
    ovMatrix vp;
    ovMatrix view, projection;
    Graphics::GetMatrix(eMatrixView, view.m);
    Graphics::GetMatrix(eMatrixProjection, projection.m);
    ovMatrix::Multiply(vp, view, projection);
    const float x = 300, y = 150;
    const float cx = x * vp.m[0] + y * vp.m[4] + vp.m[12], cy = x * vp.m[1] + y * vp.m[5] + vp.m[13];
    const float w = x * vp.m[3] + y * vp.m[7] + vp.m[15];
    EXPECT_NEAR(std::fabs(cx / w), 1.0f, 1e-4);
    EXPECT_NEAR(std::fabs(cy / w), 1.0f, 1e-4);

    // No width: the identity projection, not a division by zero.
    GR_3D_Projection_Perspective(0, 0, 0, 100, 0);
    EXPECT_EQ(Slot(eMatrixProjection), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    GR_3D_Projection_LookAt_Ext(0, 0, -100, 0, 0, 0, 0, 1, 0, 90, 1, 1, 1000);
    EXPECT_EQ(g_ProjNear, 1.0f);
    EXPECT_EQ(g_ProjFar, 1000.0f);
    EXPECT_FLOAT_EQ(Slot(eMatrixProjection)[5], 1.0f) << "90 degrees";
}

// The window glue through the program's services.
class WindowGlue : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override { Engine_ResetForTests(); }
};

TEST_F(WindowGlue, FullScreenAsksTheFrameLoopForAReset) {
    GR_Window_Set_FullScreen(true);
    EXPECT_TRUE(GR_Window_Get_FullScreen());
    EXPECT_EQ(g_DoReset, 1);
}

TEST_F(WindowGlue, SizesCaptionsAndCursor) {
    GR_Window_Set_Size(0, 300);
    GR_Window_Set_Size(300, -1);
    EXPECT_EQ(g_WindowWidth, 0) << "no size is stored";
    GR_Window_Set_Size(800, 600);
    EXPECT_EQ(g_WindowWidth, 800);
    EXPECT_EQ(GR_Window_Get_Region_Width(), 800);

    struct Case {
        int version;
        bool force;
        const char* shown;
    };
    const Case cases[] = {{3, false, "Velmora"}, {1, false, nullptr}, {1, true, "Velmora"}};
    for (const Case& c : cases) {
        Window_Reset();
        g_IDE_Version = c.version;
        GR_Window_Set_CaptionM("Velmora", c.force);
        EXPECT_EQ(DisplayedGameName != nullptr ? std::string(DisplayedGameName) : "<none>",
                  c.shown != nullptr ? c.shown : "<none>")
            << c.version;
    }
    g_IDE_Version = 3;

    static std::vector<std::string> calls;
    calls.clear();
    g_GraphicsServices.hideMouseCursor = [] { calls.push_back("hide"); };
    g_GraphicsServices.showMouseCursor = [] { calls.push_back("show"); };
    GR_Window_Set_Cursor(-1);
    EXPECT_EQ(GR_Window_Get_Cursor(), -1);
    GR_Window_Set_Cursor(3);
    EXPECT_EQ(GR_Window_Get_Cursor(), 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"hide", "show"}));
}

} // namespace
