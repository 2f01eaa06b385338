// The render-target orientation that projections and face culling read.
// Main thread only.
#pragma once

// 1 while drawing to the window, -1 while a texture (a surface) is the
// render target, whose projection is not flipped vertically.
extern int g_RenderTargetActive;
