// Graphics back-end start as the loader calls it, and the application-surface
// size that the game header sets. Main thread.
#pragma once

extern int g_ApplicationWidth;
extern int g_ApplicationHeight;

// Starts the back end on the main window; false when it cannot.
bool GR_D3D_Init(void* window, int width, int height, unsigned flags);
// Ends the graphics set-up after the first textures exist.
void Graphics_EndInit();
