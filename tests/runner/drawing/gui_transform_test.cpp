// The GUI transform against its formulas (default, letterboxed, a script
// size, maximise with and without an offset, sizes and scales of 0), and the
// window region from the views.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/views.h"
#include "engine/graphics/window_glue.h"
#include "engine/host/engine_services.h"
#include "engine/runner/drawing/gui_transform.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"

namespace {

class GUITransform : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override {
        Run_Room = nullptr;
        delete room_;
        Engine_ResetForTests();
    }
    CRoom* room_ = nullptr;
};

TEST_F(GUITransform, MatrixAndInverseFollowTheSettings) {
    struct Case {
        const char* what;
        int deviceW, deviceH, appW, appH;
        bool keepAspect;
        int guiW, guiH;
        bool maximise;
        float xOffset, xScale;
        float xs, ys, xoff, yoff;
    };
    const float unset = kGUIOffsetUnset;
    const Case cases[] = {
        {"default: the surface over the whole window", 1280, 720, 320, 180, false, -1, -1, false, unset, 1, 4,
         4, -640, -360},
        {"script size over the letterbox", 1280, 800, 320, 180, true, 640, 360, false, unset, 1, 2, 2, -640,
         -360},
        {"maximise without offset: origin top-left", 1281, 720, 320, 180, false, -1, -1, true, unset, 3, 3, 1,
         -640, -360},
        {"maximise with an offset of 100", 1281, 720, 320, 180, false, -1, -1, true, 100, 3, 3, 1, -540,
         -360},
        {"a GUI of no size divides nothing", 1280, 720, 320, 180, false, 0, 0, false, unset, 1, 1, 1, -640,
         -360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_DeviceWidth = c.deviceW;
        g_DeviceHeight = c.deviceH;
        g_ApplicationSurface = 0; // its size is the application size
        g_ApplicationWidth = c.appW;
        g_ApplicationHeight = c.appH;
        g_KeepAspectRatio = c.keepAspect;
        g_bUsingAppSurface = true;
        g_GUI_Width = c.guiW;
        g_GUI_Height = c.guiH;
        g_GUI_Maximise = c.maximise;
        g_GUI_Xoffset = c.xOffset;
        g_GUI_X_Scale = c.xScale;
        ovMatrix view, inverse;
        float xs, ys, xoff, yoff;
        CalcGUITransformMat(view, inverse, xs, ys, xoff, yoff);
        EXPECT_FLOAT_EQ(xs, c.xs);
        EXPECT_FLOAT_EQ(ys, c.ys);
        EXPECT_FLOAT_EQ(xoff, c.xoff);
        EXPECT_FLOAT_EQ(yoff, c.yoff);
        EXPECT_FLOAT_EQ(view.m[14], 16000.0f);
        // Window pixel -> GUI point -> centred device space -> window pixel.
        for (float px : {0.0f, 17.0f, 1000.0f}) {
            const float gx = px * inverse.m[0] + inverse.m[12];
            const float gy = px * inverse.m[5] + inverse.m[13];
            EXPECT_NEAR(gx * view.m[0] + view.m[12] + (float)c.deviceW * 0.5f, px, 1e-3f);
            EXPECT_NEAR(gy * view.m[5] + view.m[13] + (float)c.deviceH * 0.5f, px, 1e-3f);
        }
    }
    // A maximise scale of 0 maps every window pixel to 0 instead of dividing.
    g_GUI_Maximise = true;
    g_GUI_X_Scale = 0;
    ovMatrix view, inverse;
    float xs, ys, xoff, yoff;
    CalcGUITransformMat(view, inverse, xs, ys, xoff, yoff);
    EXPECT_EQ(inverse.m[0], 0.0f);
    EXPECT_TRUE(std::isfinite(inverse.m[12]));
}

TEST_F(GUITransform, OutsideTheGUIEventsNothingChangesUntilTheNextGUIView) {
    GUI_ResetSettings();
    g_DeviceWidth = 100;
    g_DeviceHeight = 100;
    g_ApplicationSurface = kNoApplicationSurface;
    Calc_GUI_Scale();
    const ovMatrix before = g_ScreenToGUITransform;
    EXPECT_FLOAT_EQ(before.m[0], 1.0f);
    EXPECT_EQ(g_roomExtents.left, 0.0f);
    EXPECT_EQ(g_roomExtents.right, 100.0f);
    g_GUI_Width = 50;
    EXPECT_EQ(g_ScreenToGUITransform.m[0], before.m[0]);
    Calc_GUI_Scale();
    EXPECT_FLOAT_EQ(g_ScreenToGUITransform.m[0], 0.5f);
    EXPECT_EQ(g_roomExtents.right, 50.0f);
}

TEST_F(GUITransform, TheRoomTablesFullLoadPutsTheSettingsBack) {
    g_GUI_Width = 5;
    g_GUI_Maximise = true;
    g_GUI_Xoffset = 3;
    g_DisplayScaleX = 7;
    Room_Init();
    EXPECT_EQ(g_GUI_Width, -1);
    EXPECT_FALSE(g_GUI_Maximise);
    EXPECT_EQ(g_GUI_Xoffset, kGUIOffsetUnset);
    EXPECT_EQ(g_DisplayScaleX, 1.0f);
}

TEST_F(GUITransform, WindowRegionFromTheVisiblePorts) {
    room_ = new CRoom();
    Run_Room = room_;
    room_->m_width = 300;
    room_->m_height = 200;
    g_DisplayWidth = 1024;
    g_DisplayHeight = 768;
    struct Case {
        const char* what;
        bool views;
        int portW, portH;
        bool visible;
        int w, h;
    };
    const Case cases[] = {
        {"views off: the room", false, 0, 0, false, 300, 200},
        {"small ports: 8 x 8", true, 5, 3, true, 8, 8},
        {"none visible: 8 x 8", true, 500, 500, false, 8, 8},
        {"cut to the display", true, 4000, 500, true, 1024, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room_->m_enableViews = c.views;
        room_->m_Views[0].m_visible = c.visible;
        room_->m_Views[0].m_wport = c.portW;
        room_->m_Views[0].m_hport = c.portH;
        Draw_Room_SetSize();
        int w = 0, h = 0;
        GR_D3D_Get_Region(w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

} // namespace
