// The back end's texture records and everything OpenGL does with them:
// creation of plain textures (CPU pixels), render targets (GL texture and
// framebuffer at once) and file textures (the image file kept, still
// compressed); the upload, done lazily at the first bind or prefetch and again
// whenever a stage's mip setting no longer matches; CPU mipmaps; per-texture
// caching of sampler parameters; binding to the eight stages; partial updates;
// flushing from the GPU and deletion; the blank texture.
//
// Callers: texture slots (texture/texture_slots.h) own the records, the
// batcher binds them when it submits a batch, the state cache re-applies the
// sampler settings, render targets and the host's view mark stages stale.
// Main thread only (the thread that owns the GL context); background decodes
// hand their pixels in through Graphics::PrefetchTextureWithData.
//
// Life of a plain or file texture: created (CPU side only) -> resident after
// the first bind or prefetch (flag 0x80) -> flushed (back to the CPU side) ->
// resident again at the next bind -> deleted. A render target is resident from
// creation, survives ordinary flushes and is rebuilt empty at the next bind
// after a forced one. Every change of residency refreshes the owning slot's
// texture group.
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
// format (eTextureFormat): 6 32-bit RGBA, 11 16-bit RGBA 4444; 12 and 13 are
// recorded for surfaces of formats 1 and 2 (stored as 32-bit RGBA).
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

// Flag bits of Texture::flags.
constexpr uint32_t kTexFlagDepth = 0x01 | 0x08;
constexpr uint32_t kTexFlagNoScale = 0x02;
constexpr uint32_t kTexFlagNotPow2 = 0x04;
constexpr uint32_t kTexFlagWantMips = 0x10;
constexpr uint32_t kTexFlagHasMips = 0x20;
constexpr uint32_t kTexFlagFromRGBA = 0x40;
constexpr uint32_t kTexFlagResident = 0x80;

// What the creation operations report about a texture: width, height, bits
// per pixel (32, or 16 for 4444 data), a field left 0, and the format.
struct ImageInfo {
    int32_t width, height, bpp, unused, format;
};

// Creation flags (eTextureFlags): 2 render target, 4 with a depth buffer;
// other bits are ignored.
constexpr int kTextureRenderTarget = 2;
constexpr int kTextureDepthBuffer = 4;

// Mip setting (eMipEnable, a stage's mip-enable sampler state): 0 off, 1 on,
// 2 on for textures whose data asks for mipmaps (0x10); -1 for uploads that
// never build mipmaps.
constexpr int kMipNever = -1;

// Sampling settings per stage 0..7, written by Graphics::SetSamplerState.
extern int g_TextureFilterMag[8]; // 0 point, 1 linear
extern int g_TextureFilterMin[8]; // 0 point, 1 linear, 2 anisotropic
extern int g_TextureWrapModeU[8]; // 0 repeat, 1 clamp
extern int g_TextureWrapModeV[8]; // 0 repeat, 1 clamp
extern int g_TextureFilterMip[8]; // mipmap filter 0 point, 1 linear, 2 anisotropic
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
// 16 x 16 opaque white, bound when no texture is wanted; null before the
// device's resources exist.
extern Texture* g_pBlankTexture;
// Binds made (the performance overlay reads it).
extern int g_numTextureSwaps;
// Texture debug level (0 off, the default): above 0 textures report becoming
// resident and being flushed (g_GraphicsServices.textureDebugReady/Flushed).
extern int g_TextureDebugMessages;
// Sampler features of the device beyond those the device records: the LOD
// bias and the minimum and maximum LOD of mipmapped textures. Set from the
// driver's version by InitTextureResources.
extern bool g_SupportLODBias;   // [false]
extern bool g_SupportMinMaxLOD; // [false]

namespace Graphics {
// A w x h texture (a side of 0 or less: a 0 x 0 record with nothing
// allocated). Sides above MAX_TEXTURE_SIZE are limited to it unless the
// device supports non-power-of-two sizes. A render target (flags & 2, with a
// depth buffer when flags & 4) is on the GPU at once with its framebuffer;
// any other keeps w x h x 4 cleared bytes of CPU pixels and uploads at its
// first bind. The record is linked into the list of all textures.
Texture* CreateTexture(int width, int height, int mipLevels, int flags, int format);
// A texture that keeps the image file (data, size) and frees it with itself
// unless the bytes lie in the loaded game data or the built-in image store.
// The kind is told by the first bytes ("RAW ", PNG, "fioq"/"2zoq", "PVR!" at
// 44) and the size read from the header; anything else is 0 x 0 with the
// format given. Flag 0x02 when !allowScale. Nothing is decoded.
Texture* CreateTextureFromFile(const void* data, int size, ImageInfo* info, int format, bool allowScale);
// A plain 32-bit texture of w x h (limited as CreateTexture) filled with the
// rows (stride w x 4) and uploaded now without mipmaps; the format argument
// is not read.
Texture* CreateTextureFromData(const void* pixels, int width, int height, ImageInfo* info, int format);
// Copies h rows of w 32-bit pixels (stride w x 4) into the CPU block, the
// block cleared first when w or h is below the texture's size; rows and
// columns beyond the texture's size are dropped. Uploads when the texture is
// not on the GPU yet (an uploaded one keeps its GPU contents). False only
// when the texture has no CPU block (a render target). flag is not read.
bool CopySurface(Texture* texture, int flag, int width, int height, const void* pixels);
// Re-uploads a rectangle of the CPU pixels (clipped to the texture): false
// without a texture or CPU pixels, true without doing anything when it is
// not on the GPU or the rectangle is empty.
bool UpdateRegion(Texture* texture, int x, int y, int width, int height);
// Writes w x h 32-bit RGBA pixels (top row first, rows of w pixels) into that
// rectangle of a render-target texture; false for a rectangle outside the
// texture or a texture not on the GPU.
bool Surface_SetRect(void* texture, int x, int y, int w, int h, const unsigned char* pixels);
// Binds a texture on a stage 0..7 (null: the blank texture), uploading it
// first when it has no GL texture or its mipmaps do not match the stage's
// mip setting. Nothing when it is already bound there (unless
// g_ForceTextureSet), before the device is up, or for a stage above 7; a
// texture that is the live render target is refused with a log line.
void SetTexture(int stage, Texture* texture);
// Uploads now when needed (no GL texture, or mipmaps not matching stage 0's
// requested mip setting).
void PrefetchTexture(Texture* texture);
// The same from pixels a background decode made (32-bit RGBA, w x h); the
// caller keeps the pixels.
void PrefetchTextureWithData(Texture* texture, const unsigned char* pixels, int width, int height);
// Removes it from the GPU, keeping what is needed to upload it again. A
// render target is kept unless g_bForceSurfaceFlush.
void FlushTexture(Texture* texture);
// Flushes every texture of the list.
void TextureFlush(bool all);
// Deletes it: unbound everywhere, GL objects deleted, CPU pixels and the
// kept file freed, unlinked. A record missing from the list fails the
// assertion hook.
void FreeTexture(Texture* texture);
int GetMaxTextureSize();
// Nothing in this back end.
void PreLoadTexture(Texture* texture);
void SetTexturePriority(Texture* texture, int priority);
void SetTextureBlending(bool on);
} // namespace Graphics

// Builds mip levels 1, 2, ... of a w x h 32-bit image (bytesPerPixel 4) and
// uploads each to the bound GL texture until a 1 x 1 level is done; sets
// flag 0x20 (also for a 1 x 1 texture, which gets no level). Each level
// halves the sides (rounding down, never below 1); a texel averages the 2 x 2
// block below it, or the two neighbours along the longer side once a side is
// 1 (sums divided and rounded down).
void GenerateMips(Texture* texture, int width, int height, int bytesPerPixel, const unsigned char* pixels);

// Pixels of a texture for reading back: the CPU pixels, a 32-bit "RAW "
// file's rows, or a PNG or QOI decode (wasPng / wasQoi set: release with
// FreePNGFile / FreeQOIFFile). Null for 4444 and PVR files and unknown kinds
// ("FAILED\n" logged for those).
unsigned char* _GetCPUSideTextureData(Texture* texture, bool* wasPng, bool* wasQoi);

// Activates the stage and re-applies the sampling settings to the texture
// bound there (called by the state cache when a sampler state changes).
void UpdateCurrentTextureSettings(int stage);
// Create (again) and delete the blank texture.
void InitTextureResources();
void FreeTextureResources();
void SetupBlankTexture();
// Forgets the cached bindings: binds the blank texture on the active stage.
void _InvalidateTextureState();
// Marks the active stage's (or the given stage's, 0..7) cached binding stale
// (a texture was bound outside the texture layer): the batcher binds that
// stage's texture again, forced, before its next draw.
void SetLastTextureDirty();
void SetLastTextureDirty(int stage);
// Back to the start values (tests): no bindings, default settings, every
// record dropped without GL calls (their GL objects went with the context).
void Textures_Reset();
