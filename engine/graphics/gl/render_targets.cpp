// The render-buffer stack, the render-target operations and the framebuffer
// of a render-target texture.
#include "engine/graphics/gl/render_targets.h"

#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/gl/textures.h"
#include "engine/support/console.h"

RenderBufferRecord g_RenderBufferStack[kRenderBufferStackSize];
int g_RenderBufferStackCount = 0;
bool g_RenderBufferStackInitialised = false;
int g_maxColAttachments = 1;
int g_defaultDrawBuffer = 0;

int g_CurrentFrameBuffer = 0;
int g_CurrFBOWidth = 0;
int g_CurrFBOHeight = 0;
int g_RenderTargetActive = 1;
int g_defaultFramebuffer = 0;
bool g_SupportDepthStencilAttachment = true;

const char* g_DBG_context = "";
int g_DBG_line = 0;

namespace {

constexpr RenderBufferRecord kEmptyRecord = {0, {0, 0, 0, 0}, -1, -1};

// Every record empty; runs at program start.
struct StackStart {
    StackStart() { RenderTargets_Reset(); }
} s_stackStart;

RenderBufferRecord& Live() {
    return g_RenderBufferStack[g_RenderBufferStackCount];
}

void InitStack() {
    if (g_RenderBufferStackInitialised) return;
    g_RenderBufferStackInitialised = true;
    g_RenderBufferStackCount = 0;
    g_RenderBufferStack[0] = {0, {0, 0, 0, 0}, g_DeviceWidth, g_DeviceHeight};
    g_CurrFBOWidth = g_DeviceWidth;
    g_CurrFBOHeight = g_DeviceHeight;
    GLint most = 0;
    g_GL.GetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &most);
    g_maxColAttachments = most < 1 ? 1 : most > 4 ? 4 : most;
    GLint drawBuffer = 0;
    g_GL.GetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    g_defaultDrawBuffer = drawBuffer;
}

// Takes the live record's extra colour attachments off the bound framebuffer.
void DetachExtraAttachments() {
    RenderBufferRecord& live = Live();
    for (int i = 1; i < g_maxColAttachments; ++i) {
        if (live.attachments[i] == 0) continue;
        g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(i), GL_TEXTURE_2D, 0, 0);
        live.attachments[i] = 0;
    }
}

void TakeBinding(int framebuffer, int width, int height) {
    g_CurrentFrameBuffer = framebuffer;
    g_CurrFBOWidth = width;
    g_CurrFBOHeight = height;
}

// A depth buffer (with stencil where it can be had) for a target of w x h.
void AttachDepthBuffers(Texture* texture, int width, int height) {
    GLuint depth = 0;
    g_GL.GenRenderbuffers(1, &depth);
    g_GL.BindRenderbuffer(GL_RENDERBUFFER, depth);
    texture->depthBuffer = depth;
    if (g_SupportPackedDepthStencil) {
        g_GL.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        if (g_SupportDepthStencilAttachment) {
            g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        } else {
            g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
            g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
        return;
    }
    g_GL.RenderbufferStorage(
        GL_RENDERBUFFER, g_Support24bitDepth ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, width, height);
    g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (!g_SupportSeparate8bitStencil) return;
    GLuint stencil = 0;
    g_GL.GenRenderbuffers(1, &stencil);
    g_GL.BindRenderbuffer(GL_RENDERBUFFER, stencil);
    g_GL.RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
    dbg_csol.Output("StencilID: %d\n", (int)stencil);
    g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
    texture->stencilBuffer = stencil;
}

} // namespace

void RenderTargets_Reset() {
    for (RenderBufferRecord& record : g_RenderBufferStack)
        record = kEmptyRecord;
    g_RenderBufferStackCount = 0;
    g_RenderBufferStackInitialised = false;
    g_maxColAttachments = 1;
    g_defaultDrawBuffer = 0;
    g_CurrentFrameBuffer = 0;
    g_CurrFBOWidth = 0;
    g_CurrFBOHeight = 0;
    g_RenderTargetActive = 1;
    g_defaultFramebuffer = 0;
    g_SupportDepthStencilAttachment = true;
    g_DBG_context = "";
    g_DBG_line = 0;
}

void DBG_BindFramebuffer(int framebuffer, const char* file, int line) {
    g_DBG_context = file;
    g_DBG_line = line;
    if (framebuffer == -1) dbg_csol.Output("File: %s\n, Line: %d\n\n", g_DBG_context, g_DBG_line);
    g_GL.BindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
}

int countRenderBufferStack() {
    return g_RenderBufferStackCount;
}

bool pushRenderBufferStack() {
    InitStack();
    if (g_RenderBufferStackCount >= kRenderBufferStackSize - 1) return false;
    GLErrorCheck("pushRenderBufferStack #1");
    ++g_RenderBufferStackCount;
    Live() = g_RenderBufferStack[g_RenderBufferStackCount - 1];
    return true;
}

void popRenderBufferStack() {
    InitStack();
    if (g_RenderBufferStackCount > 0) --g_RenderBufferStackCount;
}

void bindFBO(int framebuffer, int width, int height) {
    InitStack();
    if (Live().framebuffer != 0) DetachExtraAttachments();
    DBG_BIND_FRAMEBUFFER(framebuffer);
    RenderBufferRecord& live = Live();
    live.framebuffer = framebuffer;
    live.width = width;
    live.height = height;
    TakeBinding(framebuffer, width, height);
    _UpdateActiveDrawBuffers();
}

void _UpdateActiveDrawBuffers() {
    const RenderBufferRecord& live = Live();
    if (live.framebuffer == 0) {
        g_GL.DrawBuffer((GLenum)g_defaultDrawBuffer);
        return;
    }
    GLenum buffers[4] = {GL_COLOR_ATTACHMENT0};
    int count = 1;
    for (int i = 1; i < g_maxColAttachments; ++i)
        if (live.attachments[i] != 0) buffers[count++] = GL_COLOR_ATTACHMENT0 + GLenum(i);
    g_GL.DrawBuffers(count, buffers);
}

bool Graphics::SaveRenderTarget() {
    return pushRenderBufferStack();
}

bool Graphics::SetRenderTarget(int stage, Texture* texture) {
    Graphics::Flush();
    InitStack();
    if (stage < 0 || stage >= g_maxColAttachments || texture == nullptr) return false;
    if (!texture->HasGLTexture()) Graphics::PrefetchTexture(texture);
    RenderBufferRecord& live = Live();
    if (stage > 0) {
        if (live.framebuffer != 0 && live.framebuffer != g_defaultFramebuffer) {
            g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(stage), GL_TEXTURE_2D,
                                      texture->glTexture, 0);
            live.attachments[stage] = (int32_t)texture->glTexture;
            _UpdateActiveDrawBuffers();
        }
        return true;
    }
    if (texture->framebuffer != -1) {
        bindFBO(texture->framebuffer, texture->width, texture->height);
        g_RenderTargetActive = -1;
    }
    return true;
}

bool Graphics::RestoreRenderTarget() {
    GLErrorCheck("RestoreRenderTarget #1");
    Graphics::Flush();
    InitStack();
    if (g_RenderBufferStackCount == 0) return false;
    DetachExtraAttachments();
    const RenderBufferRecord& saved = g_RenderBufferStack[g_RenderBufferStackCount - 1];
    DBG_BIND_FRAMEBUFFER(saved.framebuffer);
    TakeBinding(saved.framebuffer, saved.width, saved.height);
    --g_RenderBufferStackCount;
    GLErrorCheck("RestoreRenderTarget #2");
    // Draw buffers are state of each framebuffer: the saved one's come back
    // with its binding.
    if (g_RenderBufferStackCount <= 1) g_RenderTargetActive = 1;
    return true;
}

void _SetupRenderTargetFBO(Texture* texture, int width, int height) {
    g_GL.BindTexture(GL_TEXTURE_2D, texture->glTexture);
    SetLastTextureDirty();
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLuint framebuffer = 0;
    g_GL.GenFramebuffers(1, &framebuffer);
    GLErrorCheck("glGenFramebuffersOES");
    texture->framebuffer = (int32_t)framebuffer;
    DBG_BIND_FRAMEBUFFER((int)framebuffer);
    GLErrorCheck("glBindFramebufferOES(1)");
    g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->glTexture, 0);
    GLErrorCheck("glFramebufferTexture2DOES");
    if ((texture->flags & 0x09) != 0) AttachDepthBuffers(texture, width, height);

    g_GL.Viewport(0, 0, width, height);
    g_GL.Scissor(0, 0, width, height);
    g_GL.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    g_GL.ClearDepth(1.0);
    g_GL.Disable(GL_SCISSOR_TEST);
    g_GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    g_GL.Enable(GL_SCISSOR_TEST);
    g_GL.Viewport(old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h);
    g_GL.Scissor(old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h);

    const GLenum status = g_GL.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        dbg_csol.Output("CreateTexture(): Ooops frame buffer Kaput(1) 0x%04x (%d)\n", status, status);
    DBG_BIND_FRAMEBUFFER(g_CurrentFrameBuffer);
    GLErrorCheck("glBindFramebufferOES(2)");
}
