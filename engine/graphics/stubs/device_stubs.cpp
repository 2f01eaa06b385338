// Stand-ins for the device flags (device_stubs.h), with the device's start
// values: not initialised, interpolation on, vertex buffer objects supported.
#include "engine/graphics/stubs/device_stubs.h"

bool g_GraphicsInitialised = false;
bool g_InterpolatePixels = true;
bool g_SupportVBOs = true;
