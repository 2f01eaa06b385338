// Stand-ins for the graphics core's calls of the view (view_calls.h) until the
// render targets and the texture layer exist: a counting render-buffer stack
// that binds framebuffers and no binding cache. Each reports its call
// (stub_log.h).
#include "engine/graphics/view_calls.h"

#include <epoxy/gl.h>

#include "engine/support/stub_log.h"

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

void bindFBO(int framebuffer, int, int) {
    StubCall("bindFBO");
    if (framebuffer >= 0) glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
}

void SetLastTextureDirty() {
    StubCall("SetLastTextureDirty");
}
