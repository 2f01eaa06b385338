// The graphics core's calls that the host's view makes around every frame and
// for the splash: the render-buffer stack, the shader calls, the PNG reader
// and the texture-binding cache. Main thread only, with a current GL context.
// Least forms in stubs/view_calls_stubs.cpp until their owners exist.
#pragma once

// --- render-buffer stack -----------------------------------------------------
// Saves the live binding one place up; false when the 100 places are full.
bool pushRenderBufferStack();
// Drops back one place, never below 0.
void popRenderBufferStack();
// The places in use (0 when nothing is saved).
int countRenderBufferStack();
// Binds a framebuffer (0: the window's own) as the live target of the given
// size (-1 when unknown).
void bindFBO(int framebuffer, int width, int height);

// --- shaders -------------------------------------------------------------------
// Compiles one shader of the GL type from its source: the GL shader object,
// or 0 on failure, with the compiler's log logged ("Error compiling shader:")
// and, when errorText is not null, a copy of it stored there (the caller
// frees it with MemoryManager::Free).
unsigned LoadShader(unsigned type, const char* source, char** errorText);
// Makes the GL program current unless it already is.
void BindShader(int program);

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
