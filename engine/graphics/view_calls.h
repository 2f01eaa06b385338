// The graphics core's calls that the host's view makes around every frame and
// for the splash: the render-buffer stack (gl/render_targets.h), the PNG
// reader and the texture-binding cache. Main thread only, with a current GL
// context. Least forms of the PNG reader and the binding cache in
// stubs/view_calls_stubs.cpp until their owners exist.
#pragma once

// pushRenderBufferStack, popRenderBufferStack, countRenderBufferStack, bindFBO.
#include "engine/graphics/gl/render_targets.h"

// Shaders: LoadShader and BindShader are the shader manager's
// (gl/shader_manager.h).

// --- PNG reader ------------------------------------------------------------------
// Decodes a PNG file in memory into 32-bit RGBA pixels (red in the low byte,
// rows top-down) held by one cached decode: its pixels, or null with width =
// height = -1 when the data is not a PNG that can be read. While a decode is
// cached, it is returned whatever data is passed. allowScale: the image may be
// reduced by the texture scale. Every use ends with FreePNGFile.
unsigned char* ReadPNGFile(const void* data, unsigned size, int* width, int* height, bool allowScale);
// Releases the cached decode.
void FreePNGFile();

// --- texture binding cache ---------------------------------------------------------
// Marks the active texture stage's cached binding stale (a texture was bound
// outside the texture layer).
void SetLastTextureDirty();
