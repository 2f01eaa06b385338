// Render targets and the render-buffer stack: which framebuffer is bound, at
// what size, and which extra colour attachments are in use, kept as a stack
// so that drawing into a surface nests; the framebuffer built for a render
// target texture.
//
// Callers: the host's view brackets every frame (pushRenderBufferStack at the
// start; popRenderBufferStack and bindFBO(0, -1, -1) at the end), surfaces
// nest Graphics::SaveRenderTarget + Graphics::SetRenderTarget(0, texture) ...
// Graphics::RestoreRenderTarget, texture creation builds a render target's
// framebuffer (_SetupRenderTargetFBO), and the projections and face culling
// read the orientation sign. Main thread only, with the context current.
//
// The stack is an array of kRenderBufferStackSize records and a count. The
// record at index count is the live one (the current binding); records
// 0 .. count - 1 are the saved bindings. It is set up by the first push,
// pop, bind or target change: count 0, record 0 = {0, 0, 0, 0, 0, device
// width, device height}; g_maxColAttachments = GL_MAX_COLOR_ATTACHMENTS
// limited to 4 (1 when the query yields nothing); g_defaultDrawBuffer =
// GL_DRAW_BUFFER of that moment.
#pragma once

#include <cstdint>

struct Texture;

// One binding; every field starts as {0, 0, 0, 0, 0, -1, -1}.
struct RenderBufferRecord {
    int32_t framebuffer;    // the bound framebuffer name (0: the default one)
    int32_t attachments[4]; // GL textures on colour attachments 0..3; 0 = none (entry 0 unused)
    int32_t width, height;  // size of the bound target, -1 when unknown
};
static_assert(sizeof(RenderBufferRecord) == 28);

constexpr int kRenderBufferStackSize = 100;

extern RenderBufferRecord g_RenderBufferStack[kRenderBufferStackSize];
extern int g_RenderBufferStackCount;
extern bool g_RenderBufferStackInitialised;
// Colour attachments usable at once (1..4) and the default framebuffer's draw
// buffer, both read when the stack is set up.
extern int g_maxColAttachments;
extern int g_defaultDrawBuffer;

// The bound framebuffer (0: the window's) and its size in pixels.
extern int g_CurrentFrameBuffer;
extern int g_CurrFBOWidth;
extern int g_CurrFBOHeight;
// 1 while drawing to the window, -1 while a texture is the render target;
// projections and face culling multiply their vertical sense by it.
extern int g_RenderTargetActive;
// The view's own framebuffer: 0, the window's (or the headless surface's).
extern int g_defaultFramebuffer;
// A GL_DEPTH_STENCIL_ATTACHMENT point exists (GL 3.0 / framebuffer objects)
// [true]; without it a packed depth-stencil buffer is attached twice.
extern bool g_SupportDepthStencilAttachment;

// The source location recorded before each framebuffer bind. Binding
// framebuffer -1 logs "File: <file>\n, Line: <line>\n\n" with it first.
extern const char* g_DBG_context;
extern int g_DBG_line;
void DBG_BindFramebuffer(int framebuffer, const char* file, int line);
#define DBG_BIND_FRAMEBUFFER(fb) DBG_BindFramebuffer((fb), __FILE__, __LINE__)

// The saved places (0 when nothing is saved).
int countRenderBufferStack();
// Saves the live binding one place up; false (and nothing changes) when the
// live record is already the last place.
bool pushRenderBufferStack();
// Drops back one place, never below 0. Binds nothing.
void popRenderBufferStack();
// Binds a framebuffer as the live target of the given size (-1 when
// unknown): first detaches the extra colour attachments (1..3) the live
// record holds from the bound framebuffer, then sets the draw buffers.
void bindFBO(int framebuffer, int width, int height);
// Sets the draw buffers from the live record: the default draw buffer for
// framebuffer 0, else colour attachment 0 and each set attachment 1..3.
void _UpdateActiveDrawBuffers();

namespace Graphics {
// pushRenderBufferStack.
bool SaveRenderTarget();
// Flushes the batcher. Stage 0 binds the texture's framebuffer at its size
// and sets the orientation sign to -1; stages 1 .. g_maxColAttachments - 1
// attach the texture as that colour attachment of the live framebuffer
// (nothing when the live target is the default framebuffer). A texture not
// on the GPU is uploaded first. False for a stage out of range, else true.
bool SetRenderTarget(int stage, Texture* texture);
// Flushes the batcher, detaches the live record's extra attachments, binds
// the saved binding below it and drops one place; the orientation sign
// becomes 1 once at most one place is saved (the frame's own). False, with
// nothing changed, when nothing is saved.
bool RestoreRenderTarget();
} // namespace Graphics

// Builds the framebuffer of a render-target texture whose GL texture exists:
// linear filtering and edge clamping, the texture as colour attachment 0, a
// depth (and stencil) renderbuffer when the texture asks for one, the new
// target cleared to transparent black with depth 1; then g_CurrentFrameBuffer
// is bound again. An incomplete framebuffer is logged, never raised.
void _SetupRenderTargetFBO(Texture* texture, int width, int height);

// Back to the program's start (tests): every record {0, 0, 0, 0, 0, -1, -1},
// count 0, not set up, the window as the target. No GL call.
void RenderTargets_Reset();
