// The OpenGL context the view draws with and the surface it presents to:
// either SDL's GL context over a window, or (headless) an EGL context of
// Mesa's surfaceless platform drawing into a pbuffer, so that frames can be
// read back without a display. GL functions are loaded through libepoxy.
// Main thread only.
//
// Pixel formats, tried in order until a context is made:
//   preferred  RGBA 8-8-8-8, double buffered, depth 24, stencil 8
//   fallback   the same without depth and stencil
// No profile is asked for, so the context is a compatibility context that
// also serves fixed-function drawing.
#pragma once

struct SDL_Window;

class GLSurface {
public:
    // Sets SDL's GL attributes for a window the view will draw into. Call it
    // before SDL_CreateWindow: on X11 the window's visual follows them.
    // depthStencil false selects the fallback format.
    static void SetWindowAttributes(bool depthStencil);
    // A context over the window (made with SDL_WINDOW_OPENGL), or null when
    // neither format gives one. The context is current on return.
    static GLSurface* CreateForWindow(SDL_Window* window);
    // A headless context drawing into a width x height pbuffer (sizes below 1
    // count as 1), or null when EGL offers none. Current on return.
    static GLSurface* CreateHeadless(int width, int height);
    ~GLSurface();

    GLSurface(const GLSurface&) = delete;
    GLSurface& operator=(const GLSurface&) = delete;

    // Makes the context current on this thread (with its surface). False on failure.
    bool MakeCurrent();
    // Presents the back buffer: swaps a window's buffers; a pbuffer has
    // nothing to show, so its drawing is only flushed.
    void Swap();
    // The swap interval: 0 no vertical sync, 1 every blank (no effect on a pbuffer).
    void SetSwapInterval(int interval);
    int SwapInterval() const { return m_swapInterval; }
    // The drawable in pixels: the window's GL drawable, or the pbuffer.
    void DrawableSize(int* width, int* height) const;
    // Gives the pbuffer a new size (its contents are lost); a window follows
    // its own size, so this does nothing there. False when the new pbuffer
    // could not be made (the old one stays).
    bool Resize(int width, int height);

    bool Headless() const { return m_window == nullptr; }
    // Whether the format in use has depth and stencil (false: the fallback).
    bool HasDepthStencil() const { return m_depthStencil; }
    // The draw buffer the surface started with: the back buffer of a window,
    // whatever the pbuffer offers for it headless.
    unsigned BackBuffer() const { return m_backBuffer; }
    // Buffers presented since creation (tests).
    long SwapCount() const { return m_swaps; }
    // Differs for every context the process makes: GL objects kept across
    // frames are remade when the context they belong to is not the current one.
    unsigned long Serial() const { return m_serial; }

private:
    GLSurface();
    bool CreatePbuffer(int width, int height);
    void ReadBackBuffer();

    SDL_Window* m_window = nullptr;
    void* m_sdlContext = nullptr;  // SDL_GLContext
    void* m_eglDisplay = nullptr;  // EGLDisplay
    void* m_eglConfig = nullptr;   // EGLConfig
    void* m_eglContext = nullptr;  // EGLContext
    void* m_eglSurface = nullptr;  // EGLSurface (the pbuffer)
    int m_width = 0, m_height = 0; // pbuffer size
    bool m_depthStencil = false;
    unsigned m_backBuffer = 0;
    int m_swapInterval = 0;
    long m_swaps = 0;
    unsigned long m_serial = 0;
};

// Reads the pending GL error and logs it as "OpenGL Error Check: <label>:
// 0x<code>" on the debug console; drawing goes on either way. Needs a
// current context.
void ReportGLError(const char* label);
