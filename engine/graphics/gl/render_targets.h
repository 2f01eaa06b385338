// The render-target state the device and the matrices read: the bound
// framebuffer, its size and the vertical orientation sign. Main thread only.
#pragma once

// The bound framebuffer (0: the window's) and its size in pixels.
extern int g_CurrentFrameBuffer;
extern int g_CurrFBOWidth;
extern int g_CurrFBOHeight;
// 1 while drawing to the window, -1 while a texture is the render target;
// projections and face culling multiply their vertical sense by it.
extern int g_RenderTargetActive;
