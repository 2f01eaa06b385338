// Stand-ins for the device flags the state cache and vertex buffers read,
// until the OpenGL device exists (stubs/device_stubs.cpp). Main thread only.
#pragma once

// Set once the window and its context are up; most drawing does nothing before.
extern bool g_GraphicsInitialised;
// Interpolation between pixels asked for by the window options.
extern bool g_InterpolatePixels;
// The driver has vertex buffer objects.
extern bool g_SupportVBOs;
