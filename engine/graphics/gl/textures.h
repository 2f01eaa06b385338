// The back end's texture records, texture binding and per-stage sampling
// settings, as the device, the state cache, the shader manager, the clears,
// the batcher, render targets and the built-in images use them: the record
// and its creation and deletion, the stage settings that sampler states are
// stored in, the binding of a texture to a stage, the marks of stages whose
// binding must be re-established before a draw, flushing from the GPU and the
// blank texture's resources. Main thread only. Until textures are uploaded
// (stubs/texture_stubs.cpp), every bind binds one 1 x 1 opaque white texture
// and only render targets get GL objects.
#pragma once

#include <cstdint>

// The back-end texture record: a plain texture (CPU pixels), a render target
// (GL texture with a framebuffer) or a file texture (the image file kept in
// memory). GL names are -1 while absent; the sampler values last applied to
// the GL texture are cached, -1 until applied.
//
// flags: 0x01 and 0x08 together: a render target with a depth buffer;
// 0x02 never scale the file down; 0x04 a dimension is not a power of two (or
// 0); 0x10 mipmaps asked for; 0x20 the GPU texture has mipmaps; 0x40 uploaded
// from 32-bit RGBA pixels; 0x80 resident (an upload was done).
// format (eTextureFormat): 6 32-bit RGBA, 11 16-bit RGBA 4444.
struct Texture {
    uint32_t format = 6;
    int32_t width = 0, height = 0;
    uint32_t mipLevels = 0;
    int32_t slotId = -1;
    uint32_t flags = 0;
    uint32_t glTexture = 0xFFFFFFFFu;
    int32_t framebuffer = -1;
    uint32_t depthBuffer = 0xFFFFFFFFu;
    uint32_t stencilBuffer = 0xFFFFFFFFu;
    int32_t magFilter = -1, minFilter = -1, mipFilter = -1, wrapU = -1, wrapV = -1;
    float minLod = -1.0f, maxLod = -1.0f, lodBias = -1.0f;
    int32_t maxAniso = -1;
    uint8_t settingsDirty = 1;
    int32_t paramUpdateId = -1;
    unsigned char* pixelBlock = nullptr; // 32-bit RGBA rows, stride width x 4
    unsigned char* pixels = nullptr;     // the address used for the block (the same)
    const unsigned char* fileData = nullptr;
    uint32_t fileSize = 0;
    Texture* next = nullptr;

    // Head of the list of every texture; new records go to the head.
    static Texture* ms_pFirst;

    bool HasGLTexture() const { return glTexture != 0xFFFFFFFFu; }
};

// What the creation operations report about a texture: width, height, bits
// per pixel (32, or 16 for 4444 data), a field left 0, and the format.
struct ImageInfo {
    int32_t width, height, bpp, unused, format;
};

// Creation flags (eTextureFlags): 2 render target, 4 with a depth buffer.
constexpr int kTextureRenderTarget = 2;
constexpr int kTextureDepthBuffer = 4;

// Sampling settings per stage 0..7, written by Graphics::SetSamplerState.
extern int g_TextureFilterMag[8]; // 0 point, 1 linear
extern int g_TextureFilterMin[8]; // 0 point, 1 linear, 2 anisotropic
extern int g_TextureWrapModeU[8]; // 0 repeat, 1 clamp
extern int g_TextureWrapModeV[8]; // 0 repeat, 1 clamp
extern int g_TextureFilterMip[8]; // mipmap filter
extern float g_TextureMinMip[8];  // lowest mip level
extern float g_TextureMaxMip[8];  // highest mip level
extern float g_TextureMipBias[8]; // mip level bias
extern int g_TextureMaxAniso[8];  // maximum anisotropy
// Raised whenever a sampler setting changes, so bound textures re-apply theirs.
extern int g_TexParamUpdateID;

// The texture last bound on each stage, and whether that binding is stale
// (the batcher binds it again, forced, before it draws).
extern Texture* _pLastTexture[8];
extern bool g_LastTextureDirty[8];
// Bind even when the texture is already bound.
extern bool g_ForceTextureSet;
// The active stage.
extern int g_CurrActiveTexture;
// Lets Graphics::TextureFlush remove render targets too.
extern bool g_bForceSurfaceFlush;

namespace Graphics {
// Binds a texture on a stage 0..7 (null: the blank texture); nothing before
// the device is up.
void SetTexture(int stage, Texture* texture);
// Nothing in this back end.
void SetTextureBlending(bool on);
// Removes every texture of the list from the GPU.
void TextureFlush(bool all);
// A w x h texture: a render target (flags & 2) is on the GPU at once with
// its framebuffer; any other keeps w x h x 4 bytes of CPU pixels. A zero
// side gives a 0 x 0 record with nothing allocated.
Texture* CreateTexture(int width, int height, int mipLevels, int flags, int format);
// A texture that keeps the image file (data, size); nothing is decoded. The
// size is read from the file's header.
Texture* CreateTextureFromFile(const void* data, int size, ImageInfo* info, int format, bool allowScale);
// Uploads the texture now when it is not on the GPU.
void PrefetchTexture(Texture* texture);
// Deletes the texture's GL objects and CPU pixels and the record.
void FreeTexture(Texture* texture);
} // namespace Graphics

// Activates the stage and re-applies the sampling settings to the texture
// bound there.
void UpdateCurrentTextureSettings(int stage);
// Create and delete the blank texture.
void InitTextureResources();
void FreeTextureResources();
// Forgets the cached bindings: binds the blank texture on the active stage.
void _InvalidateTextureState();
// Marks the active stage's cached binding stale (a texture was bound outside
// the texture layer): the batcher binds that stage's texture again, forced,
// before its next draw.
void SetLastTextureDirty();
// Back to the start values (tests): no bindings, default settings, the
// blank texture forgotten.
void Textures_Reset();
