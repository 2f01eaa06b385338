// The game window over SDL: creation, options, size, full screen, cursor,
// title and the engine's window requests.
#include "engine/graphics/gl/device.h"
#include "engine/host/app/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/display_state.h"
#include "engine/graphics/window_glue.h"
#include "engine/host/app/app_delegate.h"
#include "engine/host/app/host_setup.h"
#include "engine/host/input/host_input.h"
#include "engine/host/view/gl_view.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/run_globals.h"

bool g_FS_Flags_AllowDockAndMenuPopup = false;
bool PassedInitialSetup = false;
bool g_CursorHidden = false;
bool g_TransitioningToFullScreen = false;
bool g_NeedsResizeAfterFullScreen = false;
char* DisplayedGameName = nullptr;
char* DisplayedCopyright = nullptr;

namespace {

// The window's size before the game's header gives one.
constexpr int kStartWidth = 640;
constexpr int kStartHeight = 480;

SDL_Cursor* s_cursors[6] = {};

void SetGLAttributes(bool depthAndStencil) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthAndStencil ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depthAndStencil ? 8 : 0);
}

SDL_Cursor* CursorFor(CursorShape shape) {
    static const SDL_SystemCursor kSystem[] = {SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_HAND,
                                               SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENS,
                                               SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_CROSSHAIR};
    static_assert(sizeof kSystem / sizeof kSystem[0] == sizeof s_cursors / sizeof s_cursors[0]);
    int i = (int)shape;
    if (s_cursors[i] == nullptr) s_cursors[i] = SDL_CreateSystemCursor(kSystem[i]);
    return s_cursors[i];
}

// The display the window is on (0 without one).
int WindowDisplay(SDL_Window* window) {
    int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : -1;
    return display >= 0 ? display : 0;
}

// A display's rectangle; 0 x 0 when there is none.
SDL_Rect DisplayBounds(int display) {
    SDL_Rect r{};
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayBounds(display, &r) != 0) r = SDL_Rect{};
    return r;
}

Mac_RunnerAppDelegate* Delegate() {
    return macRunnerDelegate;
}
SDL_Window* MainWindow() {
    return macRunnerDelegate != nullptr ? macRunnerDelegate->window : nullptr;
}

// The game size, the window size and the region in one go.
void StoreWindowSize(int w, int h) {
    g_InitialScreenSizeX = g_WindowWidth = wind_regionwidth = w;
    g_InitialScreenSizeY = g_WindowHeight = wind_regionheight = h;
}

// Replaces slot with a copy of text (null for null); text may be slot itself.
void KeepText(char*& slot, const char* text) {
    char* copy = OvStrDup(text);
    OvStrFree(slot);
    slot = copy;
}

// The name shown when the game gives none: the executable's.
const char* DefaultGameName() {
    const char* exe = GetExeName();
    const char* slash = exe != nullptr ? strrchr(exe, '/') : nullptr;
    return slash != nullptr ? slash + 1 : (exe != nullptr ? exe : "");
}

// The text without its enclosing quotes, any length.
std::vector<char> Unquoted(const char* text) {
    std::vector<char> out(strlen(text) + 1);
    RemoveBeginingAndEndQuotes(text, out.data());
    return out;
}

void CorrectFullScreen() {
    Mac_RunnerAppDelegate* d = Delegate();
    if (d != nullptr && wind_fullscreen != d->fullScreen) d->safeToggleFullScreen();
}

} // namespace

// --- creation -------------------------------------------------------------------

bool Mac_RunnerAppDelegate::createWindowAndView() {
    acceptedWidth = kStartWidth;
    acceptedHeight = kStartHeight;
    if (g_fHeadless) {
        glView = new OvGLView(nullptr, kStartWidth, kStartHeight);
        return true;
    }
    // SIGINT and SIGTERM are the host's own (Host_Main): they end the game
    // through the shutdown state.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        rel_csol.Output("Unable to open the game window: %s\n", SDL_GetError());
        return false;
    }
    const Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    for (bool depthAndStencil : {true, false}) {
        SetGLAttributes(depthAndStencil);
        window = SDL_CreateWindow(DefaultGameName(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  kStartWidth, kStartHeight, flags);
        if (window != nullptr) break;
    }
    if (window == nullptr) {
        rel_csol.Output("Unable to open the game window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    glView = new OvGLView(window, kStartWidth, kStartHeight);
    return true;
}

void Mac_RunnerAppDelegate::destroyWindowAndView() {
    delete glView;
    glView = nullptr;
    for (SDL_Cursor*& cursor : s_cursors) {
        if (cursor != nullptr) SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

OvSize Mac_RunnerAppDelegate::contentSize() const {
    if (window != nullptr) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return {(double)w, (double)h};
    }
    if (glView != nullptr) {
        OvRect r = glView->bounds();
        return {r.width, r.height};
    }
    return {0.0, 0.0};
}

// --- events ---------------------------------------------------------------------

void Mac_RunnerAppDelegate::handleWindowEvent(const SDL_Event& event) {
    if (window == nullptr || event.window.windowID != SDL_GetWindowID(window)) return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        windowWillClose();
        break;
    case SDL_WINDOWEVENT_RESIZED:
        windowDidResize(event.window.data1, event.window.data2);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        windowDidBecomeKey();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        windowDidResignKey();
        break;
    case SDL_WINDOWEVENT_ENTER:
        mouseEntered();
        break;
    case SDL_WINDOWEVENT_LEAVE:
        mouseExited();
        break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        windowChangedScreen();
        break;
    default:
        break;
    }
}

void Mac_RunnerAppDelegate::windowDidResize(int w, int h) {
    // The window system has already resized the window: an answer other than
    // the new size is put back on it.
    const OvSize accepted{(double)acceptedWidth, (double)acceptedHeight};
    const bool follow = !PassedInitialSetup || (g_InitialScreenFlags & kWindowFlagResizable) != 0;
    OvSize answer = WindowResizeAnswer({(double)w, (double)h}, accepted, accepted, follow, g_WindowMinWidth,
                                       g_WindowMinHeight, g_WindowMaxWidth, g_WindowMaxHeight);
    acceptedWidth = (int)answer.width;
    acceptedHeight = (int)answer.height;
    if (window != nullptr && (acceptedWidth != w || acceptedHeight != h))
        SDL_SetWindowSize(window, acceptedWidth, acceptedHeight);
    mainWindowResized();
}

void Mac_RunnerAppDelegate::mainWindowResized() {
    if (!bWindowResizable) return;
    OvSize size = contentSize();
    dbg_csol.Output("window width = %f, window height = %f\n", size.width, size.height);
    if (size.width <= 0 || size.height <= 0 || glView == nullptr) return;
    if (window != nullptr)
        glView->reshape(); // the view follows its window
    else
        glView->setFrameSize((int)(float)size.width, (int)(float)size.height);
}

// --- options and full screen ----------------------------------------------------

void Mac_RunnerAppDelegate::setWindowOptions() {
    const uint32_t flags = g_InitialScreenFlags;
    if ((flags & kWindowFlagDockPopup) != 0) g_FS_Flags_AllowDockAndMenuPopup = true;
    Window_Center();
    g_InterpolatePixels = (flags & kWindowFlagInterpolate) != 0;
    if ((flags & kWindowFlagShowCursor) == 0) hideMouseCursor();
    const unsigned sync = (flags & kWindowFlagWaitForVBlank) != 0 ? 1 : 0;
    if (glView != nullptr) glView->setWaitForVBlank(sync);
    g_Sync = (uint8_t)sync;
    // Set, not flipped: applying the options twice (download mode, then the
    // game's window) must not make a fixed window resizable again.
    if (window != nullptr)
        SDL_SetWindowResizable(window, (flags & kWindowFlagResizable) != 0 ? SDL_TRUE : SDL_FALSE);
    PassedInitialSetup = true;
    if (window != nullptr) {
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
    }
}

bool Mac_RunnerAppDelegate::useOldSchoolFullScreenSwitching() const {
    return false; // the window system's own full screen is always there
}

void Mac_RunnerAppDelegate::toggleFullScreen() {
    if (fullScreen) {
        windowWillExitFullScreen();
        if (window != nullptr) SDL_SetWindowFullscreen(window, 0);
        fullScreen = false;
        windowDidExitFullScreen();
        return;
    }
    windowWillEnterFullScreen();
    if (window != nullptr && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        dbg_csol.Output("Unable to enter full screen: %s\n", SDL_GetError());
        g_TransitioningToFullScreen = false;
        return;
    }
    fullScreen = true;
    windowDidEnterFullScreen();
}

void Mac_RunnerAppDelegate::safeToggleFullScreen() {
    if ((g_InitialScreenFlags & kWindowFlagFullScreenSwitch) != 0) toggleFullScreen();
}

namespace {
// The cursor as the game wants it now: hidden when the host hid it or the
// game's cursor is -1, else shown.
void ApplyCursorVisibility(Mac_RunnerAppDelegate& d) {
    if (g_CursorHidden || gMainWindowCursor == -1)
        d.hideMouseCursor();
    else
        d.showMouseCursor();
}
} // namespace

void Mac_RunnerAppDelegate::windowWillEnterFullScreen() {
    SDL_Rect screen = DisplayBounds(WindowDisplay(window));
    if (glView != nullptr && window != nullptr) glView->reshape();
    dbg_csol.Output("window will enter setting glView frame to width %d height %d\n", screen.w, screen.h);
    g_TransitioningToFullScreen = true;
    ApplyCursorVisibility(*this);
}

void Mac_RunnerAppDelegate::windowDidEnterFullScreen() {
    g_TransitioningToFullScreen = false;
    wind_fullscreen = true;
    dbg_csol.Output("windowDidEnterFullScreen\n");
}

void Mac_RunnerAppDelegate::windowWillExitFullScreen() {
    setContentSize();
    g_TransitioningToFullScreen = true;
}

void Mac_RunnerAppDelegate::windowDidExitFullScreen() {
    g_TransitioningToFullScreen = false;
    if (g_NeedsResizeAfterFullScreen) {
        dbg_csol.Output("Call to updateRoomSize as we exited full screen\n");
        updateRoomSize();
    }
    wind_fullscreen = false;
}

// --- size -----------------------------------------------------------------------

void Mac_RunnerAppDelegate::setContentSize() {
    const int w = g_InitialScreenSizeX, h = g_InitialScreenSizeY;
    OvSize size{(double)w, (double)h};
    if (window != nullptr) {
        // The offscreen view has no screen to fit; a window fits the usable
        // area of its display.
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(WindowDisplay(window), &usable) != 0) usable = SDL_Rect{};
        int minWidth = 0, minHeight = 0;
        SDL_GetWindowMinimumSize(window, &minWidth, &minHeight);
        size = FitContentSize(w, h, usable.w, usable.h, minHeight);
    }
    dbg_csol.Output("Setting content size to %f %f\n", size.width, size.height);
    acceptedWidth = (int)size.width;
    acceptedHeight = (int)size.height;
    if (window != nullptr)
        SDL_SetWindowSize(window, acceptedWidth, acceptedHeight);
    else if (glView != nullptr)
        glView->setFrameSize(acceptedWidth, acceptedHeight);
}

void Mac_RunnerAppDelegate::updateRoomSize() {
    const int w = g_InitialScreenSizeX, h = g_InitialScreenSizeY;
    setContentSize();
    ApplyCursorVisibility(*this);
    if (fullScreen) {
        SDL_Rect screen = DisplayBounds(WindowDisplay(window));
        dbg_csol.Output("updateRoomSize setting new style glView frame to width %d height %d\n", screen.w,
                        screen.h);
        if (glView != nullptr && window != nullptr) glView->reshape();
    } else {
        dbg_csol.Output("Not updating glView as not fullscreen (1)\n");
    }
    if (glView != nullptr) glView->setRenderSize(w, h);
}

// --- cursor and mouse -----------------------------------------------------------

void Mac_RunnerAppDelegate::hideMouseCursor() {
    if (g_CursorHidden) return;
    g_CursorHidden = true;
    if (window != nullptr) SDL_ShowCursor(SDL_DISABLE);
}

void Mac_RunnerAppDelegate::showMouseCursor() {
    if (g_CursorHidden) {
        g_CursorHidden = false;
        if (window != nullptr) SDL_ShowCursor(SDL_ENABLE);
    }
    if (window != nullptr) {
        if (SDL_Cursor* cursor = CursorFor(CursorShapeFor(gMainWindowCursor))) SDL_SetCursor(cursor);
    }
}

void Mac_RunnerAppDelegate::mouseEntered() {
    ApplyCursorVisibility(*this);
}

void Mac_RunnerAppDelegate::mouseExited() {
    showMouseCursor();
}

void Mac_RunnerAppDelegate::updateMousePos() {
    if (window == nullptr || glView == nullptr) return;
    int x = 0, y = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window, &wx, &wy);
    glView->updateMousePos(x - wx, y - wy);
}

// --- name -----------------------------------------------------------------------

void Mac_RunnerAppDelegate::propagateGameName(const char* name) {
    KeepText(DisplayedGameName, name != nullptr ? name : DefaultGameName());
    if (window != nullptr) SDL_SetWindowTitle(window, DisplayedGameName);
}

void Mac_RunnerAppDelegate::propagateCopyright(const char* text) {
    KeepText(DisplayedCopyright, text);
}

// The loader's calls: the texts without their quotes, to the delegate when
// there is one (the name then also titles the window).
void PropagateGameName(const char* text) {
    std::vector<char> name = Unquoted(text != nullptr ? text : "");
    const char* shown = text != nullptr ? name.data() : nullptr;
    if (Delegate() != nullptr)
        Delegate()->propagateGameName(shown);
    else
        KeepText(DisplayedGameName, shown);
}

void PropagateCopyright(const char* text) {
    std::vector<char> copyright = Unquoted(text != nullptr ? text : "");
    KeepText(DisplayedCopyright, text != nullptr ? copyright.data() : nullptr);
}

// --- the engine's requests ------------------------------------------------------

void DisplayMainWindow() {
    if (Delegate() != nullptr) Delegate()->setWindowOptions();
}

void HideMouseCursor() {
    if (Delegate() != nullptr) Delegate()->hideMouseCursor();
}

void ShowMouseCursor() {
    if (Delegate() != nullptr) Delegate()->showMouseCursor();
}

void SetWindowSize(int w, int h) {
    if (w == g_WindowWidth && h == g_WindowHeight) return;
    StoreWindowSize(w, h);
    Mac_RunnerAppDelegate* d = Delegate();
    if (d == nullptr) return;
    d->updateRoomSize();
    if (d->fullScreen) {
        // Kept as asked, so that leaving full screen applies it.
        g_NeedsResizeAfterFullScreen = true;
        dbg_csol.Output("Setting needs resize flag in setwindowsize\n");
        return;
    }
    OvSize obtained = d->contentSize();
    StoreWindowSize((int)(float)obtained.width, (int)(float)obtained.height);
}

void SetWindowPosition(int x, int y) {
    if (wind_fullscreen || MainWindow() == nullptr) return;
    SDL_SetWindowPosition(MainWindow(), x, y);
    Delegate()->updateMousePos();
}

void Window_Center() {
    SDL_Window* window = MainWindow();
    if (wind_fullscreen || window == nullptr) return;
    SDL_Rect screen = DisplayBounds(WindowDisplay(window));
    SDL_SetWindowPosition(window, screen.x + (int)((float)(screen.w - g_WindowWidth) * 0.5f),
                          screen.y + (int)((float)(screen.h - g_WindowHeight) * 0.5f));
}

int GetWindowX() {
    int x = 0;
    if (MainWindow() != nullptr) SDL_GetWindowPosition(MainWindow(), &x, nullptr);
    return x;
}

int GetWindowY() {
    SDL_Window* window = MainWindow();
    if (window == nullptr) return 0;
    int y = 0;
    SDL_GetWindowPosition(window, nullptr, &y);
    return y - DisplayBounds(WindowDisplay(window)).y;
}

int SetMousePosition(int x, int y) {
    SDL_Window* window = MainWindow();
    if (window == nullptr || SDL_GetKeyboardFocus() != window) return 0;
    g_MouseX = x;
    g_MouseY = y;
    SDL_WarpMouseInWindow(window, x, y);
    return 1;
}

int Display_Get_Visible_Rects(double** out, double left, double top, double right, double bottom) {
    *out = nullptr;
    int count = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetNumVideoDisplays() : 0;
    if (count <= 0) return 0;
    double* records = static_cast<double*>(malloc(sizeof(double) * 8 * (size_t)count));
    if (records == nullptr) return 0;
    const SDL_Rect first = DisplayBounds(0);
    for (int i = 0; i < count; ++i) {
        SDL_Rect r = DisplayBounds(i);
        VisibleRectRecord(records + 8 * i, r.x - first.x, r.y - first.y, r.w, r.h, left, top, right, bottom);
    }
    *out = records;
    return count;
}

char* GetMonitorInfo() {
    int count = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetNumVideoDisplays() : 0;
    if (count < 0) count = 0;
    std::string text = std::to_string(count);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        SDL_GetCurrentDisplayMode(i, &mode);
        int components = SDL_ISPIXELFORMAT_ALPHA(mode.format) ? 4 : 3;
        float dpiX = 0.0f, dpiY = 0.0f;
        if (SDL_GetDisplayDPI(i, nullptr, &dpiX, &dpiY) != 0) dpiX = dpiY = 0.0f;
        SDL_Rect r = DisplayBounds(i);
        char entry[96];
        snprintf(entry, sizeof entry, ",(%d, %d, %d, %d, %d)",
                 (int)SDL_BITSPERPIXEL(mode.format) / components, (int)dpiX, (int)dpiY, r.w, r.h);
        text += entry;
    }
    return strdup(text.c_str());
}

int DisplayGetMouseX() {
    return g_MouseX;
}
int DisplayGetMouseY() {
    return g_MouseY;
}

void DisplaySetMouse(int x, int y) {
    if (MainWindow() != nullptr) SDL_WarpMouseGlobal(x, y);
}

void GraphicsResetM() {
    CorrectFullScreen();
    dbg_csol.Output("Calling GraphicsResetM\n");
    setWaitForVBlank(g_Sync);
}

void MacExitFullScreen() {
    CorrectFullScreen();
}

void CreateOpenGLContext() {}

void Window_Reset() {
    g_FS_Flags_AllowDockAndMenuPopup = false;
    PassedInitialSetup = false;
    g_CursorHidden = false;
    g_TransitioningToFullScreen = false;
    g_NeedsResizeAfterFullScreen = false;
    OvStrFree(DisplayedGameName);
    DisplayedGameName = nullptr;
    OvStrFree(DisplayedCopyright);
    DisplayedCopyright = nullptr;
}
