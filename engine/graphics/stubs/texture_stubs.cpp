// Stand-ins for textures (textures.h) until they are uploaded: the stage
// settings are kept as the state cache writes them, and every bind binds one
// 1 x 1 opaque white texture, made on first use, so that textured drawing
// shows its vertex colours; texture records are created and freed in their
// least forms (below). Each call is reported (stub_log.h).
#include "engine/graphics/gl/textures.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/stub_log.h"

int g_TextureFilterMag[8];
int g_TextureFilterMin[8];
int g_TextureWrapModeU[8];
int g_TextureWrapModeV[8];
int g_TextureFilterMip[8];
float g_TextureMinMip[8];
float g_TextureMaxMip[8];
float g_TextureMipBias[8];
int g_TextureMaxAniso[8];
int g_TexParamUpdateID = 0;
Texture* _pLastTexture[8];
bool g_LastTextureDirty[8];
bool g_ForceTextureSet = false;
int g_CurrActiveTexture = 0;
bool g_bForceSurfaceFlush = false;

namespace {

GLuint s_blank = 0;   // the white texture's GL name; 0 until made
bool s_blankBound[8]; // the white texture is bound on the stage

// The settings' start values: the sampler states' defaults.
struct DefaultSettings {
    DefaultSettings() { Textures_Reset(); }
} s_defaults;

} // namespace

void Textures_Reset() {
    std::fill_n(g_TextureFilterMag, 8, 1);
    std::fill_n(g_TextureFilterMin, 8, 1);
    std::fill_n(g_TextureWrapModeU, 8, 1);
    std::fill_n(g_TextureWrapModeV, 8, 1);
    std::fill_n(g_TextureFilterMip, 8, 1);
    std::fill_n(g_TextureMinMip, 8, 0.0f);
    std::fill_n(g_TextureMaxMip, 8, 16.0f);
    std::fill_n(g_TextureMipBias, 8, 0.0f);
    std::fill_n(g_TextureMaxAniso, 8, 16);
    std::fill_n(_pLastTexture, 8, nullptr);
    std::fill_n(g_LastTextureDirty, 8, false);
    std::fill_n(s_blankBound, 8, false);
    g_TexParamUpdateID = 0;
    g_ForceTextureSet = false;
    s_blank = 0;
    g_CurrActiveTexture = 0;
    g_bForceSurfaceFlush = false;
    // The records go; their GL objects went with the context.
    while (Texture* texture = Texture::ms_pFirst) {
        Texture::ms_pFirst = texture->next;
        MemoryManager::Free(texture->pixelBlock);
        delete texture;
    }
}

void Graphics::SetTexture(int stage, Texture* texture) {
    StubCall("Graphics::SetTexture");
    if (unsigned(stage) > 7u) return;
    _pLastTexture[stage] = texture;
    if (!g_ForceTextureSet && s_blankBound[stage]) return;
    if (!g_GraphicsInitialised) return;
    if (stage != g_CurrActiveTexture) {
        g_GL.ActiveTexture(GL_TEXTURE0 + GLenum(stage));
        g_CurrActiveTexture = stage;
    }
    if (s_blank == 0) {
        const uint32_t white = 0xFFFFFFFFu;
        g_GL.GenTextures(1, &s_blank);
        g_GL.BindTexture(GL_TEXTURE_2D, s_blank);
        g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else {
        g_GL.BindTexture(GL_TEXTURE_2D, s_blank);
    }
    s_blankBound[stage] = true;
}

void Graphics::SetTextureBlending(bool) {}

void UpdateCurrentTextureSettings(int) {
    StubCall("UpdateCurrentTextureSettings");
}

void Graphics::TextureFlush(bool) {
    StubCall("Graphics::TextureFlush");
}

// The blank texture is made on first bind; forgetting the bindings makes the
// next bind of every stage happen.
OV_STUB_VOID(InitTextureResources)
OV_STUB_VOID(FreeTextureResources)
void _InvalidateTextureState() {
    StubCall("_InvalidateTextureState");
    std::fill_n(s_blankBound, 8, false);
}

// The stage's texture unit holds something else now: its next bind must
// happen.
void SetLastTextureDirty() {
    StubCall("SetLastTextureDirty");
    if (unsigned(g_CurrActiveTexture) > 7u) return;
    g_LastTextureDirty[g_CurrActiveTexture] = true;
    s_blankBound[g_CurrActiveTexture] = false;
}

// --- texture records ------------------------------------------------------------
// Least forms of creation and deletion: render targets get their GL texture
// and framebuffer at once (so surfaces and the render-target stack can run);
// plain textures keep CPU pixels; file textures keep the file and read the
// size of "RAW " and PNG files from their headers. Nothing else is decoded or
// uploaded.

Texture* Texture::ms_pFirst = nullptr;

namespace {

Texture* NewTexture(int format) {
    Texture* texture = new Texture();
    texture->format = (uint32_t)format;
    texture->next = Texture::ms_pFirst;
    Texture::ms_pFirst = texture;
    return texture;
}

bool IsPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

uint32_t ReadLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t ReadBE32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Storage of the render target's size and its framebuffer.
void BuildRenderTarget(Texture* texture) {
    GLuint name = 0;
    g_GL.GenTextures(1, &name);
    texture->glTexture = name;
    g_GL.BindTexture(GL_TEXTURE_2D, name);
    g_LastTextureDirty[g_CurrActiveTexture] = true;
    g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    nullptr);
    if (!IsPowerOfTwo(texture->width) || !IsPowerOfTwo(texture->height)) texture->flags |= 0x04;
    _SetupRenderTargetFBO(texture, texture->width, texture->height);
    texture->flags |= 0x80;
}

} // namespace

Texture* Graphics::CreateTexture(int width, int height, int mipLevels, int flags, int format) {
    StubCall("Graphics::CreateTexture");
    Texture* texture = NewTexture(format);
    if (width <= 0 || height <= 0) return texture;
    if (!g_SupportNPOT) {
        width = std::min(width, MAX_TEXTURE_SIZE);
        height = std::min(height, MAX_TEXTURE_SIZE);
    }
    texture->width = width;
    texture->height = height;
    texture->mipLevels = (uint32_t)mipLevels;
    if (flags & kTextureRenderTarget) {
        if (flags & kTextureDepthBuffer) texture->flags |= 0x01 | 0x08;
        BuildRenderTarget(texture);
    } else {
        texture->pixelBlock = static_cast<unsigned char*>(
            MemoryManager::Alloc((size_t)width * (size_t)height * 4 + 16, __FILE__, __LINE__, true));
        texture->pixels = texture->pixelBlock;
    }
    return texture;
}

Texture* Graphics::CreateTextureFromFile(const void* data, int size, ImageInfo* info, int format,
                                         bool allowScale) {
    StubCall("Graphics::CreateTextureFromFile");
    Texture* texture = NewTexture(format);
    const auto* bytes = static_cast<const unsigned char*>(data);
    texture->fileData = bytes;
    texture->fileSize = size > 0 ? (uint32_t)size : 0;
    if (!allowScale) texture->flags |= 0x02;
    if (bytes != nullptr && size >= 16 && memcmp(bytes, "RAW ", 4) == 0) {
        texture->width = (int32_t)ReadLE32(bytes + 4);
        texture->height = (int32_t)ReadLE32(bytes + 8);
        texture->format = ReadLE32(bytes + 12) == 1 ? 11 : 6;
    } else if (bytes != nullptr && size >= 24 && memcmp(bytes, "\x89PNG", 4) == 0) {
        texture->width = (int32_t)ReadBE32(bytes + 16);
        texture->height = (int32_t)ReadBE32(bytes + 20);
        texture->format = 6;
    }
    if (info != nullptr)
        *info = {texture->width, texture->height, texture->format == 6 ? 32 : 16, 0,
                 (int32_t)texture->format};
    return texture;
}

void Graphics::PrefetchTexture(Texture* texture) {
    StubCall("Graphics::PrefetchTexture");
    if (texture == nullptr || texture->HasGLTexture()) return;
    // A render target (no pixels, no file) flushed from the GPU comes back empty.
    if (texture->pixels == nullptr && texture->fileData == nullptr && texture->width > 0 &&
        texture->height > 0)
        BuildRenderTarget(texture);
}

void Graphics::FreeTexture(Texture* texture) {
    StubCall("Graphics::FreeTexture");
    if (texture == nullptr) return;
    Texture** link = &Texture::ms_pFirst;
    while (*link != nullptr && *link != texture)
        link = &(*link)->next;
    if (*link == nullptr) return;
    *link = texture->next;
    if (g_pLastTexture == texture) g_pLastTexture = nullptr;
    for (int stage = 0; stage < 8; ++stage) {
        if (_pLastTexture[stage] != texture) continue;
        _pLastTexture[stage] = nullptr;
        g_LastTextureDirty[stage] = true;
    }
    if (texture->HasGLTexture()) g_GL.DeleteTextures(1, &texture->glTexture);
    if (texture->framebuffer != -1) {
        const GLuint framebuffer = (GLuint)texture->framebuffer;
        g_GL.DeleteFramebuffers(1, &framebuffer);
    }
    if (texture->depthBuffer != 0xFFFFFFFFu) g_GL.DeleteRenderbuffers(1, &texture->depthBuffer);
    if (texture->stencilBuffer != 0xFFFFFFFFu) g_GL.DeleteRenderbuffers(1, &texture->stencilBuffer);
    MemoryManager::Free(texture->pixelBlock);
    delete texture;
}
