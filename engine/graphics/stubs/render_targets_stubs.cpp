// Stand-in for the render targets (gl/render_targets.h) until they exist: the
// window is always the target; the render-buffer stack only counts its places
// and bindFBO binds the framebuffer and records it, keeping the last known
// size when the new one is unknown. The stack and bind calls are reported
// (stub_log.h).
#include "engine/graphics/gl/render_targets.h"

#include "engine/graphics/gl/gl_api.h"
#include "engine/support/stub_log.h"

int g_CurrentFrameBuffer = 0;
int g_CurrFBOWidth = 0;
int g_CurrFBOHeight = 0;
int g_RenderTargetActive = 1;

namespace {
constexpr int kStackPlaces = 100;
int s_stackCount = 0;
} // namespace

bool pushRenderBufferStack() {
    StubCall("pushRenderBufferStack");
    if (s_stackCount >= kStackPlaces - 1) return false;
    ++s_stackCount;
    return true;
}

void popRenderBufferStack() {
    StubCall("popRenderBufferStack");
    if (s_stackCount > 0) --s_stackCount;
}

int countRenderBufferStack() {
    return s_stackCount;
}

void bindFBO(int framebuffer, int width, int height) {
    StubCall("bindFBO");
    if (framebuffer < 0) return;
    g_GL.BindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
    g_CurrentFrameBuffer = framebuffer;
    if (width >= 0) g_CurrFBOWidth = width;
    if (height >= 0) g_CurrFBOHeight = height;
}

void RenderTargets_Reset() {
    g_CurrentFrameBuffer = 0;
    g_CurrFBOWidth = g_CurrFBOHeight = 0;
    g_RenderTargetActive = 1;
    s_stackCount = 0;
}
