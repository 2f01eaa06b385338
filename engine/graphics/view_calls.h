// The graphics core's calls that the host's view makes around every frame:
// the render-buffer stack and the texture-binding cache. Main thread only,
// with a current GL context. Least forms in stubs/view_calls_stubs.cpp until their owners exist.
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

// Shaders: LoadShader and BindShader are the shader manager's
// (gl/shader_manager.h).

// The PNG reader (ReadPNGFile, FreePNGFile) is the image decoders'
// (image/image_decoders.h).

// --- texture binding cache ---------------------------------------------------------
// Marks the active texture stage's cached binding stale (a texture was bound
// outside the texture layer).
void SetLastTextureDirty();
