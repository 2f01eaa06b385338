// The view's GL context: SDL over a window, EGL surfaceless with a pbuffer headless.
#include "engine/host/view/gl_surface.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>

#include "engine/graphics/gl/gl_api.h"
#include "engine/support/console.h"

namespace {

// EGL displays are shared by every headless surface of the process; the
// display is terminated when the last one goes.
int s_eglUsers = 0;
unsigned long s_serials = 0;

EGLDisplay SurfacelessDisplay() {
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (extensions == nullptr || strstr(extensions, "EGL_MESA_platform_surfaceless") == nullptr ||
        strstr(extensions, "EGL_EXT_platform_base") == nullptr) {
        dbg_csol.Output("EGL: the surfaceless platform is not available\n");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        dbg_csol.Output("EGL: the surfaceless display could not be initialised (0x%04X)\n", eglGetError());
        return EGL_NO_DISPLAY;
    }
    return display;
}

EGLConfig ChooseConfig(EGLDisplay display, bool depthStencil) {
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 depthStencil ? 24 : 0,
                                 EGL_STENCIL_SIZE,
                                 depthStencil ? 8 : 0,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) return nullptr;
    return config;
}

} // namespace

GLSurface::GLSurface() : m_serial(++s_serials) {}

void GLSurface::SetWindowAttributes(bool depthStencil) {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthStencil ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depthStencil ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

GLSurface* GLSurface::CreateForWindow(SDL_Window* window) {
    if (window == nullptr) return nullptr;
    SDL_GLContext context = nullptr;
    bool depthStencil = true;
    for (int attempt = 0; attempt < 2 && context == nullptr; ++attempt) {
        depthStencil = attempt == 0;
        SetWindowAttributes(depthStencil);
        context = SDL_GL_CreateContext(window);
        if (context == nullptr) dbg_csol.Output("GL context not created: %s\n", SDL_GetError());
    }
    if (context == nullptr) return nullptr;
    GLSurface* surface = new GLSurface();
    surface->m_window = window;
    surface->m_sdlContext = context;
    surface->m_depthStencil = depthStencil;
    surface->MakeCurrent();
    surface->ReadBackBuffer();
    return surface;
}

GLSurface* GLSurface::CreateHeadless(int width, int height) {
    EGLDisplay display = SurfacelessDisplay();
    if (display == EGL_NO_DISPLAY) return nullptr;
    ++s_eglUsers;
    GLSurface* surface = new GLSurface();
    surface->m_eglDisplay = display;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        dbg_csol.Output("EGL: desktop OpenGL is not available\n");
        delete surface;
        return nullptr;
    }
    for (int attempt = 0; attempt < 2 && surface->m_eglContext == nullptr; ++attempt) {
        bool depthStencil = attempt == 0;
        EGLConfig config = ChooseConfig(display, depthStencil);
        if (config == nullptr) continue;
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
        if (context == EGL_NO_CONTEXT) continue;
        surface->m_eglConfig = config;
        surface->m_eglContext = context;
        surface->m_depthStencil = depthStencil;
    }
    if (surface->m_eglContext == nullptr || !surface->CreatePbuffer(width, height) ||
        !surface->MakeCurrent()) {
        dbg_csol.Output("EGL: no headless GL context (0x%04X)\n", eglGetError());
        delete surface;
        return nullptr;
    }
    surface->ReadBackBuffer();
    return surface;
}

GLSurface::~GLSurface() {
    // Once no context is current, GL calls of the graphics core must go nowhere.
    bool wasCurrent = (m_sdlContext != nullptr && SDL_GL_GetCurrentContext() == m_sdlContext) ||
                      (m_eglDisplay != nullptr && eglGetCurrentContext() == m_eglContext);
    if (wasCurrent) GLApi_UseNone();
    if (m_sdlContext != nullptr) {
        if (SDL_GL_GetCurrentContext() == m_sdlContext) SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_sdlContext);
    }
    if (m_eglDisplay != nullptr) {
        if (eglGetCurrentContext() == m_eglContext)
            eglMakeCurrent(m_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_eglSurface != nullptr) eglDestroySurface(m_eglDisplay, m_eglSurface);
        if (m_eglContext != nullptr) eglDestroyContext(m_eglDisplay, m_eglContext);
        if (--s_eglUsers == 0) {
            eglTerminate(m_eglDisplay);
            eglReleaseThread();
        }
    }
}

bool GLSurface::CreatePbuffer(int width, int height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(m_eglDisplay, m_eglConfig, attributes);
    if (surface == EGL_NO_SURFACE) return false;
    EGLSurface old = m_eglSurface;
    m_eglSurface = surface;
    m_width = width;
    m_height = height;
    if (old != nullptr) {
        MakeCurrent();
        eglDestroySurface(m_eglDisplay, old);
    }
    return true;
}

void GLSurface::ReadBackBuffer() {
    GLint buffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    m_backBuffer = (unsigned)buffer;
}

bool GLSurface::MakeCurrent() {
    bool current = m_window != nullptr
                       ? SDL_GL_MakeCurrent(m_window, m_sdlContext) == 0
                       : eglMakeCurrent(m_eglDisplay, m_eglSurface, m_eglSurface, m_eglContext) == EGL_TRUE;
    // The graphics core calls GL through its table: with a context current,
    // the table reaches it.
    if (current) GLApi_UseEpoxy();
    return current;
}

void GLSurface::Swap() {
    ++m_swaps;
    if (m_window != nullptr)
        SDL_GL_SwapWindow(m_window);
    else
        glFlush();
}

void GLSurface::SetSwapInterval(int interval) {
    m_swapInterval = interval;
    if (m_window != nullptr && SDL_GL_SetSwapInterval(interval) != 0)
        dbg_csol.Output("Swap interval %d not set: %s\n", interval, SDL_GetError());
}

void GLSurface::DrawableSize(int* width, int* height) const {
    if (m_window != nullptr) {
        SDL_GL_GetDrawableSize(m_window, width, height);
    } else {
        *width = m_width;
        *height = m_height;
    }
}

bool GLSurface::Resize(int width, int height) {
    if (m_window != nullptr) return true;
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width == m_width && height == m_height) return true;
    return CreatePbuffer(width, height);
}

void ReportGLError(const char* label) {
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) dbg_csol.Output("OpenGL Error Check: %s: 0x%04X\n", label, error);
}
