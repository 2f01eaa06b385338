// The render-target state the device, the matrices and the host's view use:
// the bound framebuffer, its size, the vertical orientation sign, and the
// render-buffer stack the view brackets every frame with. Main thread only,
// with a current GL context. Until render targets exist
// (stubs/render_targets_stubs.cpp), the window is always the target.
#pragma once

// The bound framebuffer (0: the window's) and its size in pixels.
extern int g_CurrentFrameBuffer;
extern int g_CurrFBOWidth;
extern int g_CurrFBOHeight;
// 1 while drawing to the window, -1 while a texture is the render target;
// projections and face culling multiply their vertical sense by it.
extern int g_RenderTargetActive;

// --- render-buffer stack ------------------------------------------------------------------------
// Saves the live binding one place up; false when the 100 places are full.
bool pushRenderBufferStack();
// Drops back one place, never below 0.
void popRenderBufferStack();
// The places in use (0 when nothing is saved).
int countRenderBufferStack();
// Binds a framebuffer (0: the window's own) as the live target of the given
// size (-1 when unknown).
void bindFBO(int framebuffer, int width, int height);

// Back to the start values (tests): the window bound, nothing saved.
void RenderTargets_Reset();
