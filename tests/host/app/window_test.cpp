// The game window on a real X display (the test runs with DISPLAY set; an
// Xvfb screen of 1280 x 1024 without a window manager): options, size, user
// resizing, full screen, position, displays, cursor, title, and the window's
// close reaching the shutdown. Also: -headless opens no window at all.
#include "engine/graphics/gl/device.h"
#include "engine/host/app/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/graphics/display_state.h"
#include "engine/graphics/window_glue.h"
#include "engine/host/app/app_delegate.h"
#include "engine/host/app/host_setup.h"
#include "engine/host/engine_services.h"
#include "engine/host/view/gl_view.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/object/object_base.h"
#include "engine/support/console.h"
#include "engine/support/run_globals.h"

namespace {

std::vector<std::string> g_lines;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
        Engine_ResetForTests();
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
        macRunnerDelegate = &d_;
        ASSERT_TRUE(d_.createWindowAndView());
        ASSERT_NE(d_.window, nullptr);
        SDL_Rect screen;
        ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
        screenW_ = screen.w;
        screenH_ = screen.h;
    }
    void TearDown() override {
        d_.destroyWindowAndView();
        g_pConsoleListener = nullptr;
        g_InitialScreenFlags = 0;
        Engine_ResetForTests();
    }
    // Applies the window options for these header flags.
    void Options(uint32_t flags) {
        g_InitialScreenFlags = flags;
        d_.setWindowOptions();
    }
    OvSize Content() const { return d_.contentSize(); }
    static bool Logged(const std::string& start) {
        for (const std::string& l : g_lines)
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }
    Mac_RunnerAppDelegate d_;
    int screenW_ = 0, screenH_ = 0;
};

TEST_F(WindowTest, WindowSizeFollowsTheGameAndFitsTheScreen) {
    SetWindowSize(800, 600);
    EXPECT_EQ(Content().width, 800);
    EXPECT_EQ(Content().height, 600);
    for (int v : {g_WindowWidth, g_InitialScreenSizeX, (int)wind_regionwidth})
        EXPECT_EQ(v, 800);
    // The same size again does nothing, not even the room size.
    g_lines.clear();
    SetWindowSize(800, 600);
    EXPECT_FALSE(Logged("Setting content size"));
    // Twice the screen's width: fitted, and the size obtained is stored.
    SetWindowSize(2 * screenW_, screenH_);
    EXPECT_EQ(Content().width, screenW_);
    EXPECT_EQ(Content().height, screenH_ / 2);
    EXPECT_EQ(g_WindowWidth, screenW_);
    EXPECT_EQ(wind_regionheight, screenH_ / 2);
}

TEST_F(WindowTest, OptionsApplyTheFlags) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool sync, interpolate, cursorHidden, resizable;
    };
    const Case cases[] = {
        {"all on",
         kWindowFlagWaitForVBlank | kWindowFlagInterpolate | kWindowFlagShowCursor | kWindowFlagResizable,
         true, true, false, true},
        {"all off", 0, false, false, true, false},
        {"off again: still fixed", 0, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options(c.flags);
        EXPECT_TRUE(PassedInitialSetup);
        EXPECT_EQ(g_Sync, c.sync ? 1 : 0);
        EXPECT_EQ(g_InterpolatePixels, c.interpolate);
        EXPECT_EQ(g_CursorHidden, c.cursorHidden);
        const Uint32 sdl = SDL_GetWindowFlags(d_.window);
        EXPECT_EQ((sdl & SDL_WINDOW_RESIZABLE) != 0, c.resizable);
        EXPECT_NE(sdl & SDL_WINDOW_SHOWN, 0u);
    }
}

TEST_F(WindowTest, UserResizeStaysWithinTheLimitsOrIsUndone) {
    SetWindowSize(640, 480);
    Options(kWindowFlagResizable);
    g_WindowMinWidth = 400;
    g_WindowMinHeight = 300;
    g_WindowMaxWidth = 900;
    g_WindowMaxHeight = 0; // no limit
    d_.windowDidResize(300, 200);
    EXPECT_EQ(Content().width, 400);
    EXPECT_EQ(Content().height, 300);
    d_.windowDidResize(1000, 1000);
    EXPECT_EQ(Content().width, 900);
    EXPECT_EQ(Content().height, 1000);
    // Not resizable once the options are applied: the size is put back.
    Options(0);
    d_.windowDidResize(500, 500);
    EXPECT_EQ(Content().width, 900);
    EXPECT_EQ(Content().height, 1000);
}

TEST_F(WindowTest, FullScreenFollowsTheEngineAndKeepsASizeSetMeanwhile) {
    SetWindowSize(640, 480);
    Options(kWindowFlagFullScreenSwitch);
    wind_fullscreen = true;
    GraphicsResetM();
    EXPECT_TRUE(d_.fullScreen);
    EXPECT_TRUE(wind_fullscreen);
    EXPECT_FALSE(g_TransitioningToFullScreen);
    EXPECT_NE(SDL_GetWindowFlags(d_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    EXPECT_TRUE(Logged("Calling GraphicsResetM"));
    // Moves are ignored in full screen; a size set now is applied on leaving.
    SetWindowSize(700, 500);
    EXPECT_TRUE(g_NeedsResizeAfterFullScreen);
    wind_fullscreen = false;
    MacExitFullScreen();
    EXPECT_FALSE(d_.fullScreen);
    EXPECT_FALSE(wind_fullscreen);
    EXPECT_EQ(SDL_GetWindowFlags(d_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    EXPECT_EQ(Content().width, 700);
    EXPECT_EQ(Content().height, 500);
    // Without the switching flag the engine's request changes nothing.
    Options(0);
    wind_fullscreen = true;
    GraphicsResetM();
    EXPECT_FALSE(d_.fullScreen);
}

TEST_F(WindowTest, PositionAndCentre) {
    SetWindowSize(400, 300);
    Window_Center();
    EXPECT_EQ(GetWindowX(), (screenW_ - 400) / 2);
    EXPECT_EQ(GetWindowY(), (screenH_ - 300) / 2);
    SetWindowPosition(10, 20);
    EXPECT_EQ(GetWindowX(), 10);
    EXPECT_EQ(GetWindowY(), 20);
    wind_fullscreen = true; // ignored in full screen
    SetWindowPosition(50, 60);
    Window_Center();
    EXPECT_EQ(GetWindowX(), 10);
}

TEST_F(WindowTest, DisplaysAndTheirVisibleRects) {
    double* rects = nullptr;
    ASSERT_EQ(Display_Get_Visible_Rects(&rects, 100, 100, 200, 200), 1);
    EXPECT_EQ(std::vector<double>(rects, rects + 8),
              (std::vector<double>{100, 100, 200, 200, 0, 0, (double)screenW_, (double)screenH_}));
    free(rects);
    ASSERT_EQ(Display_Get_Visible_Rects(&rects, screenW_, 0, screenW_ + 100, 100), 1); // the right edge only
    EXPECT_EQ(std::vector<double>(rects, rects + 4), (std::vector<double>{0, 0, 0, 0}));
    free(rects);
    char* info = GetMonitorInfo();
    const std::string text = info;
    free(info);
    EXPECT_EQ(text.rfind("1,(", 0), 0u) << text;
    const std::string size = ", " + std::to_string(screenW_) + ", " + std::to_string(screenH_) + ")";
    EXPECT_EQ(text.substr(text.size() - size.size()), size) << text;
}

TEST_F(WindowTest, CursorFollowsTheHostAndTheGame) {
    gMainWindowCursor = -4;
    ShowMouseCursor();
    EXPECT_FALSE(g_CursorHidden);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    HideMouseCursor();
    EXPECT_TRUE(g_CursorHidden);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    d_.mouseExited();
    EXPECT_FALSE(g_CursorHidden);
    gMainWindowCursor = -1; // the game hid it
    d_.mouseEntered();
    EXPECT_TRUE(g_CursorHidden);
}

TEST_F(WindowTest, TitleShowsNamesOfAnyLength) {
    const std::string name(3000, 'v');
    PropagateGameName(("\"" + name + "\"").c_str());
    EXPECT_EQ(std::string(SDL_GetWindowTitle(d_.window)), name);
    PropagateCopyright(("\"(c) " + name + "\"").c_str());
    EXPECT_EQ(std::string(DisplayedCopyright), "(c) " + name);
    PropagateGameName(nullptr); // no name: the program's
    EXPECT_STRNE(SDL_GetWindowTitle(d_.window), "");
}

TEST_F(WindowTest, ClosingTheWindowShutsTheEngineDown) {
    static int s_ends = 0;
    s_ends = 0;
    g_HostEngine.process = [] {};
    g_HostEngine.end = [] { ++s_ends; };
    for (Uint32 type : {(Uint32)SDL_WINDOWEVENT, (Uint32)SDL_QUIT}) {
        SCOPED_TRACE(type);
        d_.terminated = false;
        d_.enterState(11);
        Run_Running = true;
        SDL_Event event{};
        event.type = type;
        event.window.windowID = SDL_GetWindowID(d_.window);
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        d_.handleEvent(event);
        EXPECT_EQ(d_.engineState, 12);
        d_.timerFunc();
        EXPECT_TRUE(d_.terminated);
    }
    EXPECT_EQ(s_ends, 2);
}

TEST(HeadlessWindow, HeadlessOpensNoWindow) {
    Engine_ResetForTests();
    g_fHeadless = true;
    Mac_RunnerAppDelegate d;
    macRunnerDelegate = &d;
    ASSERT_TRUE(d.createWindowAndView());
    EXPECT_EQ(d.window, nullptr);
    EXPECT_NE(d.glView, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // Sizes go to the offscreen view; there are no displays.
    SetWindowSize(320, 200);
    EXPECT_EQ(d.contentSize().width, 320);
    EXPECT_EQ(g_WindowHeight, 200);
    double unused = 0;
    double* rects = &unused;
    EXPECT_EQ(Display_Get_Visible_Rects(&rects, 0, 0, 10, 10), 0);
    EXPECT_EQ(rects, nullptr);
    d.destroyWindowAndView();
    g_fHeadless = false;
    Engine_ResetForTests();
}

} // namespace
