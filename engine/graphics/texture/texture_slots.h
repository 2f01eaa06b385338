// Texture slots: every texture the engine draws with is reached through a
// texture id indexing the slot table. A slot holds the back-end texture, the
// size it is used at, the inverse page size for texture coordinates, and the
// bookkeeping that lets game-data pages load on demand, unload and load
// again under the same id. GR_Texture_Get is where drawing code reaches a
// texture and where absent pages start loading (texture_load_manager.h),
// with a placeholder lent meanwhile.
//
// Callers: the texture-page reader of the data-file loader (one slot per
// page), surfaces, run-time sprites, fonts, the drawing routines, the
// device (the solid white texture). Main thread only; background loading
// never touches a slot.
//
// A slot is free, or in use with its texture absent, borrowed (a placeholder
// lent by another slot) or present:
//   absent -> borrowed         GR_Texture_Get lends a placeholder
//   absent/borrowed -> present a load completes or a creation fills it
//   present -> absent          GR_Texture_Free, its group's unloading, shutdown
//   in use -> free             GR_Texture_Free of a run-time slot (dataIndex
//                              -1), GR_Texture_Init, GR_Texture_End
// Game-data slots keep their id when freed: a page in a separate file loads
// again; one that was embedded looks for a separate file next time.
#pragma once

#include <cstdint>

#include "engine/graphics/bitmap/bitmap32.h"

struct Texture;
class IBitmap;

// A texture-page entry: one image placed on a page, 22 bytes of
// little-endian s16 used in place in the game data ("TPAG").
//   0 x, 2 y, 4 w, 6 h       the rectangle on the page
//   8 xoff, 10 yoff          the trimmed image inside the untrimmed frame
//   12 cropw, 14 croph       the size the trimmed image is drawn at
//   16 ow, 18 oh             the whole frame before trimming
//   20 tp                    the page's texture id (the page number in the
//                            file; the loader rewrites it)
// Texture coordinates: (x, y) to (x + w, y + h) times the slot's texel size.
struct OvTPageEntry {
    int16_t x, y, w, h;
    int16_t xoff, yoff;
    int16_t cropw, croph;
    int16_t ow, oh;
    int16_t tp;
};
static_assert(sizeof(OvTPageEntry) == 22);

// One slot. A fresh slot is all zero but groupIndex = dataIndex = -1.
struct RTexture {
    Texture* texture;      // null when not loaded; while borrowed another slot's
    int16_t width, height; // the size the texture is used at
    float texelW, texelH;  // 1 / page width, 1 / page height
    int16_t pageWidth, pageHeight;
    uint32_t mipLevels;      // the game data's mip value (0 at run time)
    int32_t dataIndex;       // number in the texture chunk; -1 at run time
    uint32_t groupFileIndex; // page number within its group (file names)
    int32_t groupIndex;      // texture group listing the slot, -1 none
    uint32_t loadFailed;     // all ones once loading its file failed
    uint8_t inUse;
    uint8_t borrowed;      // texture is a placeholder lent by another slot
    uint8_t internalGroup; // its group's name begins "__Ov__"
};

// Length-and-array pairs the creation and fill operations take.
using DynamicArrayOfByte = OvByteArray;
struct TDWordArray {
    int32_t length; // pixels
    uint32_t* arr;
};

// The slot table: tex_textures.length slot records (never returned to the
// memory manager while the table lives); tex_numb slots. An id is valid when
// 0 <= id < tex_numb and the slot is in use.
struct TextureSlotArray {
    int32_t length;
    RTexture** arr;
};
extern TextureSlotArray tex_textures;
extern int32_t tex_numb;

// The texture stage (0..7) that GR_Texture_Set and the vertex batcher bind
// to: 0 at start and after the graphics settings are reset; the shader front
// end sets it to the active user shader's base-texture stage.
extern int g_DefaultTextureStage;
// Surfaces created from now on get a depth buffer [1]; written by the
// surface builtins.
extern int g_createsurfacedepthbuffers;

// --- creation: each claims the lowest free slot (or grows the table by one),
// marks it in use, stores the id in the back-end texture and returns the id.
int AllocTexture();
// With data: a texture keeping the file (format 6; allowScale lets the
// texture scale shrink a PNG), sizes from the image. Without: no texture, all
// sizes 1 (the game-data loader fills the real size). flag is not read.
int GR_Texture_Create(const unsigned char* data, uint32_t size, bool flag, bool allowScale);
// An empty w x h texture; a render target (with a depth buffer while
// g_createsurfacedepthbuffers) when asked. format 1 and 2 are recorded as 12
// and 13, others as 6.
int GR_Texture_Create_Empty(int w, int h, bool renderTarget, bool spare, int format);
// A texture keeping the file, not scalable; sizes from the image.
int GR_Texture_Create_From_File(const unsigned char* data, uint32_t size);
// size = w x h x 4: 32-bit pixels, copied and uploaded; otherwise an image
// file that the texture keeps. width and height are w and h as given.
int GR_Texture_Create_And_Fill(int w, int h, const unsigned char* data, int size);
// A slot wrapping an existing texture; all sizes from w and h.
int GR_Texture_Add(Texture* texture, int w, int h);
// From a 32-bit bitmap's pixels; -1 for a null bitmap.
int GR_Texture_Create_Direct(CBitmap32* bitmap);
// From a platform bitmap through a temporary 32-bit bitmap; -1 for null.
int GR_Texture_Create_Bitmap(IBitmap* bitmap, bool removeBack, bool smooth);
// One byte a pixel becomes a white pixel with that alpha; -1 (no slot left)
// when the bytes are fewer than w x h or the texture cannot be filled.
int GR_Texture_Create_Bytes(int w, int h, DynamicArrayOfByte* bytes);

// The game data's mip value of a page's slot; a page with its file asks the
// back end for mipmaps (flag 0x10) when the value is not 0.
void GR_Texture_SetMipLevels(int id, uint32_t mipLevels);

// --- access
// The slot, loading it lazily when allowed: null for an invalid id; the slot
// when its texture is present (or acceptInUse); otherwise the slot with a
// placeholder lent (the loading sprite's first frame, else the fallback
// image), or null when there is none. Callers pass
//   drawing, sizes, GR_Texture_Set, _Get_Surface, _Set_Priority: false, false, false, true
//   rendering builtins that want the slot before its texture: true, true, false, false
//   GR_Texture_Fill, GR_Texture_Create_Bytes:                  false, true, true, true
//   GR_Texture_Preload:                                        false, true, false, true
RTexture* GR_Texture_Get(int id, bool acceptInUse, bool forceLoad, bool synchronous, bool wholeGroup);
// Whether the slot's texture is present (in use, set, not borrowed), or-ed
// with acceptInUse; false for an invalid id. Starts loading when allowed:
// forceLoad, an "__Ov__" group, or the manager's automatic loading.
bool GR_Texture_Exists(int id, bool acceptInUse, bool forceLoad, bool synchronous, bool wholeGroup);
// The slot of a valid id, never loading; else null.
RTexture* GR_Texture_Get_NoLoad(int id);
// The used part of the page as a fraction (width x texelW); 1 when missing.
float GR_Texture_Get_Width(int id);
float GR_Texture_Get_Height(int id);
// The slot's own texture; null when missing or borrowed.
Texture* GR_Texture_Get_Surface(int id);
// Binds the slot's texture (the blank one when missing) on g_DefaultTextureStage.
void GR_Texture_Set(int id);
// Copies width x height 32-bit pixels into the slot's texture, loading it
// now; false when missing, borrowed, or the pixels are fewer.
bool GR_Texture_Fill(int id, TDWordArray* pixels);
void GR_Texture_Preload(int id);
void GR_Texture_Set_Priority(int id, int priority);

// --- release
// Frees the slot's own texture (a borrowed pointer is left; slots that
// borrowed the freed texture lose it), clears its group's loaded flag, and
// frees the slot itself only when it was made at run time.
void GR_Texture_Free(int id);
// Frees every slot record and the table; no texture is touched (start-up).
void GR_Texture_Init();
// GR_Texture_Free of every slot, then the records and the table, then the
// surfaces (shutdown, FINALIZE_Graphics_Texture).
void GR_Texture_End();
void FINALIZE_Graphics_Texture();
// Tests: every slot's texture freed and the table emptied, the settings back
// to their defaults.
void TextureSlots_Reset();
