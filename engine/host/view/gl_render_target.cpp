// The view's offscreen render target.
#include "engine/host/view/gl_render_target.h"

#include <epoxy/gl.h>
#include <png.h>

#include <cstdlib>
#include <cstring>

#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/textures.h"
#include "engine/support/console.h"

GLRenderTarget::GLRenderTarget(double width, double height) : m_width(width), m_height(height) {
    create();
}

GLRenderTarget::~GLRenderTarget() {
    glDeleteFramebuffers(1, &m_renderBuffer);
    glDeleteRenderbuffers(1, &m_depthTextureName);
    glDeleteTextures(1, &m_textureName);
    bOk = false;
}

bool GLRenderTarget::create() {
    GLsizei w = (GLsizei)m_width, h = (GLsizei)m_height;
    glGenTextures(1, &m_textureName);
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    SetLastTextureDirty();

    glGenRenderbuffers(1, &m_depthTextureName);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthTextureName);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &m_renderBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_renderBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textureName, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        dbg_csol.Output("Frame buffer error prior to depth generation 0x%04x (%d)\n", status, status);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              m_depthTextureName);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    bOk = status == GL_FRAMEBUFFER_COMPLETE;
    if (!bOk) dbg_csol.Output("Ooops frame buffer Kaput 0x%04x (%d)\n", status, status);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return bOk;
}

void GLRenderTarget::bindRenderTarget() {}

void GLRenderTarget::unbindRenderTarget() {
    if (bOk) bindFBO(0, -1, -1);
}

void GLRenderTarget::bindTexture() {
    if (!bOk) return;
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    SetLastTextureDirty();
}

void GLRenderTarget::unbindTexture() {
    if (!bOk) return;
    glBindTexture(GL_TEXTURE_2D, 0);
    SetLastTextureDirty();
}

bool GLRenderTarget::saveToPNGNamed(const char* path) {
    int w = (int)m_width, h = (int)m_height;
    if (path == nullptr || w <= 0 || h <= 0) return false;
    size_t row = (size_t)w * 4;
    auto* pixels = static_cast<unsigned char*>(malloc(row * (size_t)h));
    if (pixels == nullptr) return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // GL reads bottom-up: a negative row stride tells libpng the first row in
    // memory is the image's last.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)w;
    image.height = (png_uint_32)h;
    image.format = PNG_FORMAT_RGBA;
    bool written = png_image_write_to_file(&image, path, 0, pixels, -(png_int_32)row, nullptr) != 0;
    if (!written) dbg_csol.Output("saveToPNGNamed: %s not written: %s\n", path, image.message);
    free(pixels);
    unbindRenderTarget();
    return written;
}
