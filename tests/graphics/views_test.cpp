// Views, the letterbox and coordinate conversion: window to room and back
// through one view (older runtime, rotated, and through a camera in the
// newer runtime), the view under the mouse in a room, the GUI conversion,
// and the window values (colour, caption, rectangle, limits).
#include "engine/graphics/views.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/window_glue.h"
#include "engine/host/engine_services.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"

namespace {

using Point = std::pair<int, int>;

class Views : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Drawable(640, 480);
        g_ApplicationWidth = 640;
        g_ApplicationHeight = 480;
    }
    void TearDown() override {
        Run_Room = nullptr; // the room is the test's own
        Engine_ResetForTests();
    }
    static void Drawable(int w, int h) {
        g_DeviceWidth = g_ClientWidth = w;
        g_DeviceHeight = g_ClientHeight = h;
    }
    static Point ToRoom(int view, int x, int y) {
        Point p{-1, -1};
        GR_Window_View_Convert(view, x, y, p.first, p.second);
        return p;
    }
    static Point ToWindow(int view, float x, float y) {
        Point p{-1, -1};
        GR_Window_View_Convert_World(view, x, y, p.first, p.second);
        return p;
    }
    static Point UnderMouse(int x, int y) {
        Point p{-1, -1};
        GR_Window_Views_Convert(x, y, p.first, p.second);
        return p;
    }
    // A room whose views 0..7 are visible (listed) and draw to the screen.
    void EnterRoom(std::initializer_list<int> visible) {
        for (int i : visible)
            room_.m_Views[i].m_visible = true;
        Run_Room = &room_;
    }
    CRoom room_;
};

TEST_F(Views, LetterboxKeepsTheApplicationSurfacesAspect) {
    struct Case {
        bool keep;
        int appW, appH, devW, devH;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {true, 640, 480, 1000, 600, {100, 0, 900, 600}}, // bars left and right
        {true, 640, 480, 800, 800, {0, 100, 800, 700}},  // bars above and below
        {false, 640, 480, 1000, 600, {0, 0, 1000, 600}},
        {true, 0, 480, 1000, 600, {0, 0, 1000, 600}}, // no surface size: no aspect to keep
    };
    for (const Case& c : cases) {
        g_KeepAspectRatio = c.keep;
        g_ApplicationWidth = c.appW;
        g_ApplicationHeight = c.appH;
        Drawable(c.devW, c.devH);
        std::vector<int> r(4);
        Get_FullScreenOffset(r[0], r[1], r[2], r[3]);
        EXPECT_EQ(r, c.expected) << c.devW << "x" << c.devH;
    }
}

TEST_F(Views, OneViewBothWays) {
    GR_Window_View_Define(0, 0, 0, 640, 480, 0, 0, 320, 240, 0, -1, -1);
    EXPECT_EQ(ToRoom(0, 100, 50), Point(50, 25));
    EXPECT_EQ(ToWindow(0, 50, 25), Point(100, 50));

    // Turned by 90 degrees, view and port alike.
    GR_Window_View_Define(1, 0, 0, 100, 100, 0, 0, 100, 100, 90, -1, -1);
    EXPECT_EQ(ToRoom(1, 100, 50), Point(50, 100));
    EXPECT_EQ(ToWindow(1, 50, 100), Point(100, 50));

    // Letterboxed on a wider drawable: the bars are taken off first.
    g_KeepAspectRatio = true;
    Drawable(1000, 600);
    EXPECT_EQ(ToRoom(0, 100 + 125, 62), Point(50, 25));
    g_KeepAspectRatio = false;
    Drawable(640, 480);

    // What converts nothing writes nothing: an undefined view, an index out
    // of range, a port or view of no size; the mouse getter then answers the
    // raw position.
    GR_Window_View_Define(2, 0, 0, 0, 100, 0, 0, 100, 100, 0, -1, -1);
    GR_Window_View_Define(3, 0, 0, 100, 100, 0, 0, 0, 100, 0, -1, -1);
    for (int view : {2, 5, 32, -1})
        EXPECT_EQ(ToRoom(view, 100, 50), Point(-1, -1)) << view;
    EXPECT_EQ(ToWindow(3, 7.6f, 2.2f), Point(8, 2)) << "only rounded";
    g_MousePosX[0] = 33;
    g_MousePosY[0] = 44;
    EXPECT_EQ(GR_Window_View_Mouse_Get_X(5), 33);
    EXPECT_EQ(GR_Window_View_Mouse_Get_Y(0), 22);

    // Without a client area the window maps one to one instead of dividing by zero.
    Drawable(0, 0);
    EXPECT_EQ(ToRoom(0, 100, 50), Point(50, 25));
}

TEST_F(Views, SettingTheMouseInRoomTerms) {
    static std::vector<Point> warps;
    warps.clear();
    g_GraphicsServices.setMousePosition = [](int x, int y) {
        warps.emplace_back(x, y);
        return 1;
    };
    GR_Window_Views_Mouse_Set(10, 10); // no view defined: nothing
    GR_Window_View_Define(4, 0, 0, 640, 480, 0, 0, 320, 240, 0, -1, -1);
    GR_Window_View_Define(6, 0, 0, 640, 480, 100, 0, 320, 240, 0, -1, -1);
    GR_Window_Views_Mouse_Set(50.7f, 25); // the lowest defined view: truncated
    GR_Window_View_Mouse_Set(6, 150, 25);
    GR_Window_View_Mouse_Set(7, 150, 25); // undefined: nothing
    EXPECT_EQ(warps, (std::vector<Point>{{101, 50}, {100, 50}}));
}

TEST_F(Views, TheViewUnderTheMouse) {
    // No room: the window position less the letterbox.
    EXPECT_EQ(UnderMouse(100, 50), Point(100, 50));
    EXPECT_EQ(GR_Window_Views_Get_ID(100, 50), -1);
    g_MousePosX[3] = 7;
    EXPECT_EQ(GR_Window_Views_Mouse_Get_X(3), 7);
    EXPECT_EQ(GR_Window_Views_Mouse_Get_X(10), 0);
    EXPECT_EQ(GR_Window_Views_Mouse_Get_Y(-1), 0);

    // A room without screen views: the window spans the whole room.
    room_.m_width = 1280;
    room_.m_height = 960;
    EnterRoom({});
    EXPECT_EQ(UnderMouse(100, 50), Point(200, 100));
    EXPECT_EQ(GR_Window_Views_Get_ID(100, 50), -1);

    // Two overlapping screen views (0 on the left half, 1 over the middle):
    // the higher-numbered one answers in the overlap; view 2 draws into a
    // surface and is never chosen.
    EnterRoom({0, 1, 2});
    room_.m_Views[2].m_surfaceID = 5;
    GR_Window_View_Define(0, 0, 0, 320, 480, 0, 0, 320, 480, 0, -1, -1);
    GR_Window_View_Define(1, 160, 0, 320, 480, 1000, 0, 320, 480, 0, -1, -1);
    GR_Window_View_Define(2, 0, 0, 640, 480, 5000, 0, 640, 480, 0, 5, -1);
    struct Case {
        int x;
        int id;
        Point room;
    };
    const Case cases[] = {
        {100, 0, {100, 10}},
        {200, 1, {1040, 10}}, // both ports hold it
        {400, 1, {1240, 10}},
        {600, -1, {600, 10}}, // in no view: through the last tried, view 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GR_Window_Views_Get_ID(c.x, 10), c.id) << c.x;
        EXPECT_EQ(UnderMouse(c.x, 10), c.room) << c.x;
    }
    g_MousePosX[0] = 200;
    g_MousePosY[0] = 10;
    EXPECT_EQ(GR_Window_Views_Mouse_Get_X(0), 1040);
}

TEST_F(Views, NewerRuntimeConvertsThroughTheViewsCamera) {
    g_isTarsel = true;
    // The camera of a 2D view of (0, 0, 320, 240) of the room.
    auto* camera = new CCamera;
    ovMatrix view, projection;
    ovMatrix::LookAtLH(view, {160, 120, -16000}, {160, 120, 0}, {0, 1, 0});
    ovMatrix::OrthoLH(projection, 320, 240, 0, 32000);
    camera->SetViewMat(view);
    camera->SetProjMat(projection);
    g_CM.AddCameraToList(camera, 3);
    GR_Window_View_Define(0, 0, 0, 640, 480, 0, 0, 320, 240, 0, -1, 3);
    EXPECT_EQ(ToRoom(0, 100, 50), Point(50, 25));
    EXPECT_EQ(ToWindow(0, 50, 25), Point(100, 50));

    // Without its camera the port position is the answer.
    GR_Window_View_Define(1, 100, 40, 200, 200, 0, 0, 320, 240, 0, -1, 9);
    EXPECT_EQ(ToRoom(1, 150, 50), Point(50, 10));
    EXPECT_EQ(ToWindow(1, 7.4f, 8.6f), Point(7, 9));

    // The view under the mouse is found by its port.
    EnterRoom({0, 1});
    EXPECT_EQ(GR_Window_Views_Get_ID(150, 50), 1);
    EXPECT_EQ(GR_Window_Views_Get_ID(350, 50), 0);
}

TEST_F(Views, GuiConversion) {
    struct Case {
        int guiW, guiH, offX, offY, devW, devH;
        Point window, gui;
    };
    const Case cases[] = {
        {-1, -1, 0, 0, 640, 480, {100, 50}, {100, 50}},
        {320, 240, 0, 0, 640, 480, {101, 51}, {50, 25}},
        {320, 240, 20, 10, 640, 480, {120, 60}, {50, 25}},
        {1920, 1080, 0, 0, 0, 0, {100, 50}, {100, 50}}, // no drawable: one to one
    };
    for (const Case& c : cases) {
        g_GUI_Width = c.guiW;
        g_GUI_Height = c.guiH;
        g_DisplayOffsetX = c.offX;
        g_DisplayOffsetY = c.offY;
        Drawable(c.devW, c.devH);
        Point gui;
        GR_Window_GUI_Convert(c.window.first, c.window.second, gui.first, gui.second);
        EXPECT_EQ(gui, c.gui) << c.guiW;
    }
    g_GUI_Width = g_GUI_Height = -1;
    g_DisplayOffsetX = g_DisplayOffsetY = 0;
}

TEST_F(Views, WindowValues) {
    GR_Window_Set_Color(0x123456);
    EXPECT_EQ(GR_Window_Get_Color(), 0x123456u);
    EXPECT_EQ(g_OutsideViewColour, 0xFF123456u);

    EXPECT_EQ(GR_Window_Get_Caption(), nullptr);
    GR_Window_Set_Caption("Velmora", false);
    EXPECT_STREQ(GR_Window_Get_Caption(), "Velmora");
    GR_Window_Set_Caption(nullptr, false);
    EXPECT_STREQ(GR_Window_Get_Caption(), "");
    g_IDE_Version = 1;
    GR_Window_Set_Caption("Other", false);
    EXPECT_STREQ(GR_Window_Get_Caption(), "") << "tool version 1: not kept";
    GR_Window_Set_Caption("Forced", true);
    EXPECT_STREQ(GR_Window_Get_Caption(), "Forced");
    g_IDE_Version = 3;

    GR_Window_Set_Max_Width(900);
    GR_Window_Set_Min_Height(200);
    EXPECT_EQ(g_WindowMaxWidth, 900);
    EXPECT_EQ(g_WindowMinHeight, 200);

    GR_Window_Set_Rectangle(10, 20, 800, 600);
    EXPECT_TRUE(g_DontMoveWindow);
    EXPECT_EQ(GR_Window_Get_Region_Width(), 800);

    // Start-up: the application surface in use and no view defined.
    GR_Window_View_Define(9, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1, -1);
    EXPECT_EQ(_views_count, 1);
    GR_Window_View_Define(9, 0, 0, 2, 2, 0, 0, 2, 2, 0, -1, -1);
    EXPECT_EQ(_views_count, 1) << "defined again, counted once";
    g_bUsingAppSurface = false;
    INITIALIZE_Graphics_Window();
    EXPECT_EQ(_views_count, 0);
    EXPECT_TRUE(g_bUsingAppSurface && g_AppSurfaceEnabled);
}

} // namespace
