// The game window's view: owns the OpenGL context (an SDL window's context,
// or an EGL pbuffer when headless), keeps the engine's window and device
// sizes, brackets every rendered host step with beginRender / endRender and
// shows the splash while the engine starts. Its keyboard and mouse handlers
// (the bottom half of this class) turn SDL events into the host input arrays.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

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

    // --- context, sizes and the frame bracket ---
    void initOpenGL();
    void prepareGL(const OvRect& frame);
    void setSplashData(const void* bytes, size_t length);
    void setSplashFile(const char* path);
    void setWaitForVBlank(unsigned interval);
    void reshape(); // the window changed size: clear the next frame
    void beginRender(bool splash);
    void endRender(double width, double height, bool flip);
    void setRenderSize(double width, double height);
    void renderSize(double* width, double* height) const;
    OvRect getTrackingFillRect() const;
    OvRect bounds() const;        // the view's frame in points
    void setFrameSize(int width, int height); // headless resize (the window resizes itself)
    GLSurface* getContext() const;
    bool contextCreated() const { return bContextCreated; }

    // --- keyboard and mouse (input/view_events.cpp) ---
    // One SDL key, text, mouse or wheel event; false when not an input event.
    bool handleEvent(const SDL_Event& event);
    void updateEvents();
    void updateMouseEvents();
    void updateKeyEvents();
    void clearKeys();
    void fakeKeyDown(int code);
    void fakeKeyUp(int code);
    void updateMousePos(double x, double y);

    bool bNewMouseDown = false;
    bool bTrackWindowSize = false;
    bool bRequiresClear = false;
    bool bSupportRetina = false;
    bool bContextCreated = false;

  private:
    SDL_Window* m_window;
    GLSurface* oglContext = nullptr;
    double m_renderWidth = 0, m_renderHeight = 0;
    int m_frameWidth, m_frameHeight;
    GLRenderTarget* primaryRenderTarget = nullptr;
    _tTexture splash{};
};

// The engine's C entry points into the view (through the delegate's glView).
void setWaitForVBlank(unsigned wait);
GLSurface* GetOglContext();
void FakeKeyDown(unsigned code);
void FakeKeyUp(unsigned code);
