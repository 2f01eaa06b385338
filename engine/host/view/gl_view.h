// The game window's view: owns the OpenGL context (an SDL window's context,
// or an EGL pbuffer when headless), keeps the engine's window and device
// sizes, brackets every rendered host step with beginRender / endRender and
// shows the splash while the engine starts. Its keyboard and mouse handlers
// (the bottom half of this class, input/view_events.cpp) turn SDL events into
// the host input arrays (input/host_input.h). Main thread only.
//
// Sizes: the frame is in points (the window's size); the drawable is in
// pixels. With backing rendering on ("OvMacUseRetina" present) the device
// size is the frame times g_backingScaleFactor, else the frame itself.
// g_WindowWidth/Height take the frame, g_ClientWidth/Height and
// g_DeviceWidth/Height (always together) the device size, g_DisplayWidth/
// Height the main display (graphics/display_state.h).
//
// Without a context (none could be made) the view makes no GL call:
// setRenderSize logs "Nil context detected " and the frame bracket does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

union SDL_Event;
struct SDL_Window;
class GLRenderTarget;
class GLSurface;

// A texture of the view's own image utility (the splash).
struct _tTexture {
    int32_t width;
    int32_t height;
    uint32_t tid; // GL texture name, 0 = none
};

struct OvRect {
    double x, y, width, height;
};

class OvGLView {
public:
    // The view over a window's content area (window null: headless, drawing
    // into an offscreen pbuffer of the given size). Runs initWithFrame.
    OvGLView(SDL_Window* window, int width, int height);
    ~OvGLView();

    OvGLView(const OvGLView&) = delete;
    OvGLView& operator=(const OvGLView&) = delete;

    // --- context, sizes and the frame bracket ---
    void initOpenGL();
    void prepareGL(const OvRect& frame);
    // Replace the splash from encoded image data / an image file.
    void setSplashData(const void* bytes, size_t length);
    void setSplashFile(const char* path);
    void setWaitForVBlank(unsigned interval);
    void reshape(); // the window changed size: clear the next frame
    void beginRender(bool splash);
    void endRender(double width, double height, bool flip);
    void setRenderSize(double width, double height);
    void renderSize(double* width, double* height) const;
    OvRect getTrackingFillRect() const;
    OvRect bounds() const;                    // the view's frame in points
    void setFrameSize(int width, int height); // headless resize (the window resizes itself)
    GLSurface* getContext() const;
    bool contextCreated() const { return bContextCreated; }
    GLRenderTarget* renderTarget() const { return primaryRenderTarget; }
    const _tTexture& splashTexture() const { return splash; }

    // --- keyboard and mouse (input/view_events.cpp) ---
    // One SDL key, text, mouse or wheel event; false when not an input event.
    // A key press waits for the text it types (the SDL_TEXTINPUT that follows
    // it) and is handled with the next event or updateEvents.
    bool handleEvent(const SDL_Event& event);
    void updateEvents();
    void updateMouseEvents();
    void updateKeyEvents();
    void clearKeys();
    void fakeKeyDown(int code);
    void fakeKeyUp(int code);
    // A mouse location in view points, y from the bottom edge.
    void updateMousePos(double x, double y);
    // A key event of platform key code with the characters it carries.
    void keyDown(int keyCode, const uint32_t* characters, int count);
    void keyUp(int keyCode, const uint32_t* characters, int count);
    // Modifier flags after a modifier key event (Shift 0x20000, Control
    // 0x40000, Option 0x80000, Command 0x100000) and that key's platform code.
    void flagsChanged(uint32_t flags, int keyCode);
    // Edits the typed text with one character (127 deletes).
    void appendToIOString(int character);

    bool bNewMouseDown = false;
    bool bTrackWindowSize = false;
    bool bRequiresClear = false;
    bool bSupportRetina = false;
    bool bContextCreated = false;

private:
    // A size or position to int32, toward zero (NaN 0; out of range clamped).
    static int32_t Truncate(double value);
    // Deletes the splash texture (the record becomes empty); false without a context.
    bool dropSplash();
    // The size of the bounds in pixels when backing is set, else in points.
    void boundsSize(bool backing, int* width, int* height) const;
    // Handles a key press still waiting for its text, typing nothing.
    void flushPendingKey();
    // Holds the key (engine codes outside 0..255 are ignored): current and
    // last key, down edge when it was not held.
    void pressKey(int engineCode);
    // One SDL mouse button going down or up at SDL window coordinates.
    void mouseButton(int sdlButton, bool down, int x, int y);
    // The position from SDL window coordinates (y from the top edge).
    void setMousePos(double x, double y);

    SDL_Window* m_window;
    GLSurface* oglContext = nullptr;
    double m_renderWidth = 0, m_renderHeight = 0;
    int m_frameWidth, m_frameHeight;
    GLRenderTarget* primaryRenderTarget = nullptr;
    _tTexture splash{};

    // The view's lock of the key handlers and updateEvents.
    std::recursive_mutex m_lock;
    // A key press waiting for its text: platform code, or -1 for none.
    int m_pendingKey = -1;
    // The left button went down with Control held and counts as the right one.
    bool m_leftIsRight = false;
};

// The view the engine's entry points reach (the delegate's glView): the
// first view made, until it is destroyed.
extern OvGLView* g_pMainGLView;

// The engine's C entry points into the view (through the delegate's glView).
void setWaitForVBlank(unsigned wait);
GLSurface* GetOglContext();
void FakeKeyDown(unsigned code);
void FakeKeyUp(unsigned code);
// Releases one host key as a key-up does: up edge only when it was held, the
// current key cleared when it was this one. Codes outside 0..255 are ignored.
void clearkey(int code);
