// Graphics back-end start as the loader calls it, and the application-surface
// size that the game header sets. Main thread.
#pragma once

extern int g_ApplicationWidth;
extern int g_ApplicationHeight;

// Starts the graphics device (gl/device.h) on the context the host's view
// made current: region (clamped to the display), window, world matrix,
// texture slots, render states, first clear, viewport, default 2D view and
// the white texture. Fills the GL function table from the context first
// when one is current; without one every GL call does nothing. Returns the
// result of Graphics::OpenWindow (true). Flag bit 3 asks for interpolation
// between pixels, bit 4 for keeping the aspect ratio.
bool GR_D3D_Init(void* handle, int width, int height, int flags);
// Ends the graphics set-up after the first textures exist (Graphics::EndInit:
// nothing to do on this back end).
void Graphics_EndInit();
