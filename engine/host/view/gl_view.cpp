// The view's context, sizes, frame bracket and splash.
#include "engine/host/view/gl_view.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/textures.h"
#include "engine/host/app/host.h"
#include "engine/host/view/gl_render_target.h"
#include "engine/host/app/app_delegate.h"
#include "engine/host/app/vblank.h"
#include "engine/host/view/gl_surface.h"
#include "engine/host/view/ov_opengl_utility.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"

OvGLView* g_pMainGLView = nullptr;

namespace {

// The bundle's information key that asks for rendering at backing
// resolution. This host's bundle information is the process environment: the
// key counts as present when a variable of that name is set, whatever its value.
const char kUseRetinaKey[] = "OvMacUseRetina";

} // namespace

OvGLView::OvGLView(SDL_Window* window, int width, int height)
    : m_window(window), m_frameWidth(width), m_frameHeight(height) {
    if (g_pMainGLView == nullptr) g_pMainGLView = this;
    // No context yet: this only logs.
    setRenderSize(width, height);
    g_WindowWidth = g_ClientWidth = width;
    g_WindowHeight = g_ClientHeight = height;
    bRequiresClear = true;
    bContextCreated = false;
    initOpenGL();
}

OvGLView::~OvGLView() {
    if (g_pMainGLView == this) g_pMainGLView = nullptr;
    if (oglContext != nullptr) {
        oglContext->MakeCurrent();
        delete primaryRenderTarget;
        if (splash.tid != 0) glDeleteTextures(1, &splash.tid);
        delete oglContext;
    }
}

void OvGLView::initOpenGL() {
    bSupportRetina = false;
    OvRect frame = bounds();
    prepareGL(frame);
    // SDL windows have no background colour of their own: the first clear paints it.
    setRenderSize(frame.width, frame.height);
    bContextCreated = true;
    g_WindowWidth = g_ClientWidth = Truncate(frame.width);
    g_WindowHeight = g_ClientHeight = Truncate(frame.height);
    if (m_window != nullptr) SDL_ShowWindow(m_window);
    if (oglContext == nullptr) return;
    OvOpenGLUtility::renderFullScreen(&splash, this);
    glFinish();
}

void OvGLView::prepareGL(const OvRect&) {
    // The launch normally hands the arguments over first; they are parsed as
    // they are (every byte kept), the joined line only shown.
    if (!g_CommandLineProcessed && g_argv != nullptr) {
        std::string line;
        for (int i = 0; i < g_argc; ++i) {
            if (i > 0) line += " ";
            line += std::string("\"") + g_argv[i] + "\" ";
        }
        rel_csol.Output("Command Line = %s\n", line.c_str());
        ProcessCommandArguments(g_argc, g_argv);
        g_CommandLineProcessed = true;
    }
    bSupportRetina = getenv(kUseRetinaKey) != nullptr;
    if (oglContext == nullptr) {
        if (m_window != nullptr) {
            oglContext = GLSurface::CreateForWindow(m_window);
        } else {
            int width = 0, height = 0;
            boundsSize(bSupportRetina, &width, &height);
            oglContext = GLSurface::CreateHeadless(width, height);
        }
    }
    if (oglContext != nullptr) {
        oglContext->MakeCurrent();
        OvOpenGLUtility::loadTextureFile("splash.png", &splash);
    }
    bRequiresClear = true;
}

bool OvGLView::dropSplash() {
    if (oglContext == nullptr) return false;
    oglContext->MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, 0);
    if (splash.tid != 0) glDeleteTextures(1, &splash.tid);
    SetLastTextureDirty();
    splash = {};
    return true;
}

void OvGLView::setSplashData(const void* bytes, size_t length) {
    if (dropSplash()) OvOpenGLUtility::loadTextureData(bytes, length, &splash);
}

void OvGLView::setSplashFile(const char* path) {
    if (dropSplash()) OvOpenGLUtility::loadTextureFile(path, &splash);
}

void OvGLView::setWaitForVBlank(unsigned interval) {
    if (oglContext != nullptr) oglContext->SetSwapInterval((int)interval);
}

void OvGLView::reshape() {
    bRequiresClear = true;
}

void OvGLView::boundsSize(bool backing, int* width, int* height) const {
    if (backing && m_window != nullptr) {
        SDL_GL_GetDrawableSize(m_window, width, height);
        return;
    }
    OvRect frame = bounds();
    double scale = backing ? g_backingScaleFactor : 1.0;
    *width = Truncate(frame.width * scale);
    *height = Truncate(frame.height * scale);
}

void OvGLView::setRenderSize(double width, double height) {
    if (oglContext == nullptr) {
        dbg_csol.Output("Nil context detected \n");
        return;
    }
    if (width == m_renderWidth && height == m_renderHeight) return;
    bRequiresClear = true;
    oglContext->MakeCurrent();
    delete primaryRenderTarget;
    primaryRenderTarget = nullptr;
    m_renderWidth = width;
    m_renderHeight = height;
    double scale = bSupportRetina ? g_backingScaleFactor : 1.0;
    double targetWidth = width * scale, targetHeight = height * scale;
    boundsSize(bSupportRetina, &g_DeviceWidth, &g_DeviceHeight);
    g_ClientWidth = g_DeviceWidth;
    g_ClientHeight = g_DeviceHeight;
    SDL_DisplayMode mode{};
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        g_DisplayWidth = mode.w;
        g_DisplayHeight = mode.h;
    } else {
        g_DisplayWidth = g_DisplayHeight = 0;
    }
    rel_csol.Output("!!!!########  rendersize=(%f,%f) - displayWidthHeight(%d,%d)\n", targetWidth,
                    targetHeight, g_DeviceWidth, g_DeviceHeight);
    primaryRenderTarget = new GLRenderTarget(targetWidth, targetHeight);
}

void OvGLView::renderSize(double* width, double* height) const {
    *width = m_renderWidth;
    *height = m_renderHeight;
}

void OvGLView::beginRender(bool showSplash) {
    if (oglContext == nullptr) return;
    oglContext->MakeCurrent();
    boundsSize(bSupportRetina, &g_DeviceWidth, &g_DeviceHeight);
    g_ClientWidth = g_DeviceWidth;
    g_ClientHeight = g_DeviceHeight;

    ReportGLError("beginRender 1");
    pushRenderBufferStack();
    if (primaryRenderTarget != nullptr) primaryRenderTarget->bindRenderTarget();
    ReportGLError("beginRender 2");

    glViewport(0, 0, g_DeviceWidth, g_DeviceHeight);
    glScissor(0, 0, g_DeviceWidth, g_DeviceHeight);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    GLfloat clear[4] = {0, 0, 0, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(clear[0], clear[1], clear[2], 1.0f);
    glClearDepth(1.0);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (bRequiresClear) {
        bRequiresClear = false;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (showSplash) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        OvOpenGLUtility::renderFullScreenProportional(&splash, this);
    }
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void OvGLView::endRender(double, double, bool flip) {
    if (oglContext == nullptr) return;
    popRenderBufferStack();
    ReportGLError("endRender 1");
    bindFBO(0, -1, -1);
    glDrawBuffer(oglContext->BackBuffer());
    ReportGLError("endRender 2");
    if (flip) {
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        int width = 0, height = 0;
        oglContext->DrawableSize(&width, &height);
        glViewport(0, 0, width, height);
        glScissor(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    glFinish();
    Host_EndRender();
    oglContext->Swap();
}

OvRect OvGLView::getTrackingFillRect() const {
    OvRect view = bounds();
    if (bTrackWindowSize) return {0, 0, view.width, view.height};
    float a = primaryRenderTarget != nullptr ? primaryRenderTarget->aspectWbyH() : 0.0f;
    // Without a target or a size there is no aspect to keep: the whole view.
    if (!(a > 0.0f) || !std::isfinite(a) || !(view.height > 0) || !(view.width > 0))
        return {0, 0, view.width, view.height};
    double v = view.width / view.height;
    if (a < v) {
        double width = a * view.height;
        return {(view.width - width) * 0.5, 0, width, view.height};
    }
    double height = view.width / a;
    return {0, (view.height - height) * 0.5, view.width, height};
}

OvRect OvGLView::bounds() const {
    if (m_window != nullptr) {
        int width = 0, height = 0;
        SDL_GetWindowSize(m_window, &width, &height);
        return {0, 0, double(width), double(height)};
    }
    return {0, 0, double(m_frameWidth), double(m_frameHeight)};
}

void OvGLView::setFrameSize(int width, int height) {
    m_frameWidth = width;
    m_frameHeight = height;
    if (oglContext != nullptr && m_window == nullptr) {
        int pixelsWide = 0, pixelsHigh = 0;
        boundsSize(bSupportRetina, &pixelsWide, &pixelsHigh);
        oglContext->Resize(pixelsWide, pixelsHigh);
    }
    reshape();
}

int32_t OvGLView::Truncate(double value) {
    if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return (int32_t)value;
}

GLSurface* OvGLView::getContext() const {
    return oglContext;
}

void setWaitForVBlank(unsigned wait) {
    if (g_pMainGLView != nullptr) g_pMainGLView->setWaitForVBlank(wait);
}

GLSurface* GetOglContext() {
    return g_pMainGLView != nullptr ? g_pMainGLView->getContext() : nullptr;
}
