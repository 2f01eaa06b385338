// An offscreen framebuffer with an RGBA8 colour texture and a 24-bit depth,
// 8-bit stencil renderbuffer; the view keeps one, the primary render target,
// sized to its render size. Main thread, with the view's context current.
#pragma once

#include <cstdint>

class GLRenderTarget {
public:
    // Stores the size (in pixels; fractions are dropped for the GL storage)
    // and creates the GL objects.
    GLRenderTarget(double width, double height);
    // Deletes the framebuffer, the renderbuffer and the texture.
    ~GLRenderTarget();

    GLRenderTarget(const GLRenderTarget&) = delete;
    GLRenderTarget& operator=(const GLRenderTarget&) = delete;

    // Builds the texture, renderbuffer and framebuffer; true when the
    // framebuffer is complete. Reports an incomplete one on the debug console
    // and binds framebuffer 0 again in every case.
    bool create();
    // The frame is drawn into the window's own back buffer, so this does nothing.
    void bindRenderTarget();
    // Binds the window framebuffer (bindFBO(0, -1, -1)) when the target is complete.
    void unbindRenderTarget();
    // Bind the colour texture / texture 0 to the 2D target when complete.
    void bindTexture();
    void unbindTexture();
    // Writes the bound framebuffer's pixels of the target's size to a PNG
    // file, rows turned upside down so the image reads top-down; then
    // unbindRenderTarget. False when the file could not be written.
    bool saveToPNGNamed(const char* path);

    bool isOk() const { return bOk; }
    uint32_t textureName() const { return m_textureName; }
    uint32_t depthTextureName() const { return m_depthTextureName; } // the depth-stencil renderbuffer
    uint32_t renderBuffer() const { return m_renderBuffer; }         // the framebuffer object
    float width() const { return (float)m_width; }
    float height() const { return (float)m_height; }
    float aspectWbyH() const { return (float)m_width / (float)m_height; }

private:
    double m_width, m_height;
    uint32_t m_textureName = 0;
    uint32_t m_depthTextureName = 0;
    uint32_t m_renderBuffer = 0;
    bool bOk = false;
};
